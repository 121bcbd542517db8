// Reads a run of fixed-width big-endian fields and keeps the first failure:
// later reads then yield zero and do not move, so a record reader can read
// its fields in order and check once.
#pragma once

#include <cstdint>
#include <span>

#include "../../common/byte_cursor.hpp"
#include "error.hpp"

namespace vorlan::nexrad {

class FieldReader {
public:
    explicit FieldReader(ByteCursor& cursor) noexcept : cursor_(cursor) {}

    template <CursorScalar T>
    T be() noexcept {
        if (failed_) return T{};
        auto value = cursor_.read_be<T>();
        if (!value) {
            fail(value.error());
            return T{};
        }
        return *value;
    }

    void skip(std::uint64_t n) noexcept {
        if (failed_) return;
        if (auto status = cursor_.skip(n); !status) fail(status.error());
    }

    // A view of the next `n` bytes; empty after a failure.
    std::span<const std::byte> bytes(std::uint64_t n) noexcept {
        if (failed_) return {};
        auto view = cursor_.read_bytes(n);
        if (!view) {
            fail(view.error());
            return {};
        }
        return *view;
    }

    bool failed() const noexcept { return failed_; }

    // The first failed read as UnexpectedEof, or success.
    Result<void, Level2Error> status() const {
        if (failed_) return Level2Error::unexpected_eof(failure_);
        return Ok{};
    }

private:
    void fail(const CursorEof& eof) noexcept {
        failed_ = true;
        failure_ = eof;
    }

    ByteCursor& cursor_;
    bool failed_ = false;
    CursorEof failure_{0, 0, 0};
};

}  // namespace vorlan::nexrad
