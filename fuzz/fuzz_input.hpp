// Reading and writing the fixed fields that some harnesses take in front of
// their radar bytes. Reads past the end give zeros, so every input parses.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>
#include <vector>

namespace vorlan::fuzz {

// The harness entry's arguments as bytes.
inline std::span<const std::byte> fuzz_bytes(const std::uint8_t* data, std::size_t size) noexcept {
    return std::as_bytes(std::span(data, size));
}

class FuzzInput {
public:
    explicit FuzzInput(std::span<const std::byte> bytes) noexcept : bytes_(bytes) {}

    // The next sizeof(T) bytes in host byte order, zero-padded past the end.
    template <class T>
    T take() noexcept {
        static_assert(std::is_trivially_copyable_v<T>, "plain fields only");
        std::byte raw[sizeof(T)] = {};
        const std::size_t n = std::min(sizeof(T), bytes_.size());
        std::memcpy(raw, bytes_.data(), n);
        bytes_ = bytes_.subspan(n);
        T value;
        std::memcpy(&value, raw, sizeof(T));
        return value;
    }

    // At most `n` of the next bytes.
    std::span<const std::byte> take_bytes(std::size_t n) noexcept {
        const auto taken = bytes_.first(std::min(n, bytes_.size()));
        bytes_ = bytes_.subspan(taken.size());
        return taken;
    }

    std::span<const std::byte> rest() const noexcept { return bytes_; }

private:
    std::span<const std::byte> bytes_;
};

// Appends `value` as FuzzInput::take<T> reads it back.
template <class T>
void put(std::vector<std::byte>& out, T value) {
    static_assert(std::is_trivially_copyable_v<T>, "plain fields only");
    std::byte raw[sizeof(T)];
    std::memcpy(raw, &value, sizeof(T));
    out.insert(out.end(), raw, raw + sizeof(T));
}

inline void put_bytes(std::vector<std::byte>& out, std::span<const std::byte> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

}  // namespace vorlan::fuzz
