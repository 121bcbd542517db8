// What a failed whole-volume read says about its input: that it is empty,
// compressed (and what is inside), of another format than the function
// reads, or of none the module reads; and which function to call instead.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "backends/nexrad/chunks.hpp"
#include "errors.hpp"

namespace vorlan::py {

// The input of one whole-volume call, kept until its read has succeeded or
// failed. A file's first bytes are read only when the read fails; those of a
// buffer (at most 128, or up to 1 MiB of a compressed one) are copied before
// the buffer is handed to the read.
class GivenInput {
public:
    // `function` is the Python function's name (a static text); `path` must
    // outlive the object.
    static GivenInput file(std::string_view function, const std::string& path);
    static GivenInput bytes(std::string_view function, std::span<const std::byte> data);
    // The first bytes of the chunks joined, as the read sees them.
    static GivenInput chunks(std::string_view function, const nexrad::ChunkJoiner& chunks);

    // `error` with "; the input is ..." appended to its text when the input
    // is empty, starts with the gzip or bzip2 signature, is recognised by
    // the backends' sniffers as another format than the function's, or
    // (refused at its start) by none of them; otherwise unchanged. The kind
    // never changes.
    RadarError named(RadarError error) const;

private:
    explicit GivenInput(std::string_view function) : function_(function) {}

    std::string_view function_;
    const std::string* path_ = nullptr;
    std::vector<std::byte> head_;
    bool no_chunks_ = false;  // an empty chunk list, refused in words of its own
};

}  // namespace vorlan::py
