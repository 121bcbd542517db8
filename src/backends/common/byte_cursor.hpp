// Forward-only reads of fixed-width fields from one byte buffer. Every
// checked read reports, on failure, where it stood, how much it needed and
// how much was left; positions are 64-bit and never wrap.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

#include "../../errors.hpp"

namespace vorlan {

// A read of `needed` bytes at `offset` of a buffer that had only `available`
// bytes from there (0 when `offset` lies beyond its end).
struct CursorEof {
    std::uint64_t offset;
    std::uint64_t needed;
    std::uint64_t available;
};

template <class T>
concept CursorScalar = std::is_arithmetic_v<T> && (sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4 || sizeof(T) == 8);

class ByteCursor {
public:
    ByteCursor() = default;
    explicit ByteCursor(std::span<const std::byte> bytes) noexcept : bytes_(bytes) {}

    // Position from the buffer's first byte.
    std::uint64_t offset() const noexcept { return position_; }
    std::uint64_t size() const noexcept { return bytes_.size(); }
    // Bytes from the position to the end.
    std::uint64_t remaining() const noexcept { return bytes_.size() - position_; }
    std::span<const std::byte> buffer() const noexcept { return bytes_; }

    // Success when `n` bytes remain; the position does not move.
    Result<void, CursorEof> require(std::uint64_t n) const noexcept {
        if (n > remaining()) return CursorEof{position_, n, remaining()};
        return Ok{};
    }

    // A big-endian (read_be) or little-endian (read_le) value; moves past it.
    template <CursorScalar T>
    Result<T, CursorEof> read_be() noexcept {
        if (auto status = require(sizeof(T)); !status) return status.error();
        return read_be_unchecked<T>();
    }
    template <CursorScalar T>
    Result<T, CursorEof> read_le() noexcept {
        if (auto status = require(sizeof(T)); !status) return status.error();
        return read_le_unchecked<T>();
    }

    // The same after a require() that covers the value.
    template <CursorScalar T>
    T read_be_unchecked() noexcept {
        return read_unchecked<T>(std::endian::big);
    }
    template <CursorScalar T>
    T read_le_unchecked() noexcept {
        return read_unchecked<T>(std::endian::little);
    }

    // Moves `n` bytes forward.
    Result<void, CursorEof> skip(std::uint64_t n) noexcept {
        if (auto status = require(n); !status) return status;
        position_ += n;
        return Ok{};
    }

    // A view of the next `n` bytes (no copy); moves past them.
    Result<std::span<const std::byte>, CursorEof> read_bytes(std::uint64_t n) noexcept {
        if (auto status = require(n); !status) return status.error();
        auto view = bytes_.subspan(static_cast<std::size_t>(position_), static_cast<std::size_t>(n));
        position_ += n;
        return view;
    }

    // A cursor over the next `n` bytes alone, its positions counted from its
    // own first byte; this cursor moves past them.
    Result<ByteCursor, CursorEof> take(std::uint64_t n) noexcept {
        auto view = read_bytes(n);
        if (!view) return view.error();
        return ByteCursor(*view);
    }

private:
    template <class T>
    T read_unchecked(std::endian order) noexcept {
        using Bits = std::conditional_t<sizeof(T) == 1, std::uint8_t,
                     std::conditional_t<sizeof(T) == 2, std::uint16_t,
                     std::conditional_t<sizeof(T) == 4, std::uint32_t, std::uint64_t>>>;
        Bits bits;
        std::memcpy(&bits, bytes_.data() + position_, sizeof(T));
        position_ += sizeof(T);
        if (order != std::endian::native) bits = byteswap(bits);
        return std::bit_cast<T>(bits);
    }

    template <class U>
    static constexpr U byteswap(U value) noexcept {
        if constexpr (sizeof(U) == 1) {
            return value;
        } else if constexpr (sizeof(U) == 2) {
            return static_cast<U>(__builtin_bswap16(value));
        } else if constexpr (sizeof(U) == 4) {
            return static_cast<U>(__builtin_bswap32(value));
        } else {
            return static_cast<U>(__builtin_bswap64(value));
        }
    }

    std::span<const std::byte> bytes_;
    std::uint64_t position_ = 0;
};

}  // namespace vorlan
