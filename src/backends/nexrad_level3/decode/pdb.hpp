// Bounds-checked reads of product description block fields by halfword
// number: halfword 1 is the block divider at H + 18, so halfword k starts at
// H + 16 + 2k. Every field is big-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "backends/common/byte_cursor.hpp"
#include "backends/nexrad_level3/decode/error.hpp"

namespace vorlan::nexrad_level3 {

// The PDB reaches 120 bytes past the message header (halfword 51 ends there).
inline constexpr std::uint64_t PDB_END_OFFSET = 120;

class PdbFields {
public:
    // Over the whole product, the message header at `message_offset`.
    PdbFields(std::span<const std::byte> product, std::uint64_t message_offset) noexcept
        : product_(product), message_offset_(message_offset) {}

    // The value starting at halfword `halfword`; PdbOutOfBounds naming it
    // when the value does not lie inside the product.
    template <CursorScalar T>
    Result<T, Level3Error> read(std::uint64_t halfword) const noexcept {
        auto bytes = view(halfword, sizeof(T));
        if (!bytes) return bytes.error();
        ByteCursor cursor(*bytes);
        return cursor.read_be_unchecked<T>();
    }

    // `count` bytes from halfword `halfword` on, borrowed from the product.
    Result<std::span<const std::byte>, Level3Error> view(std::uint64_t halfword, std::uint64_t count) const noexcept {
        const std::uint64_t start = message_offset_ + 16 + 2 * halfword;
        if (halfword == 0 || start > product_.size() || count > product_.size() - start) {
            return Level3Error::pdb_out_of_bounds(halfword);
        }
        return product_.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(count));
    }

private:
    std::span<const std::byte> product_;
    std::uint64_t message_offset_;
};

}  // namespace vorlan::nexrad_level3
