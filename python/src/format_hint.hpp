// What a failed whole-volume read says about its input when the input is
// compressed or of another format than the function reads: what it is and
// which function to call instead.
#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "backends/common/sniff.hpp"
#include "errors.hpp"

namespace vorlan::py {

// The input of one whole-volume call, kept until its read has succeeded or
// failed. A file's first bytes are read only when the read fails; those of a
// buffer (at most 128) are copied before the buffer is handed to the read.
class GivenInput {
public:
    // `function` is the Python function's name (a static text); `path` must
    // outlive the object.
    static GivenInput file(std::string_view function, const std::string& path);
    static GivenInput bytes(std::string_view function, std::span<const std::byte> data);
    // The first bytes of the chunks joined, as the read sees them.
    static GivenInput chunks(std::string_view function, std::span<const std::vector<std::byte>> chunks);

    // `error` with "; the input is ...: ..." appended to its text when the
    // input starts with the gzip or bzip2 signature or the backends'
    // sniffers recognise another format than the function's; otherwise
    // unchanged. The kind never changes.
    RadarError named(RadarError error) const;

private:
    explicit GivenInput(std::string_view function) : function_(function) {}
    void copy_head(std::span<const std::byte> data);

    std::string_view function_;
    const std::string* path_ = nullptr;
    std::array<std::byte, backends::common::SNIFF_HEAD_BYTES> head_{};
    std::size_t head_size_ = 0;
};

}  // namespace vorlan::py
