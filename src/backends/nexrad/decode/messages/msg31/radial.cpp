// MSG_31: a 68- or 72-byte data header whose pointer table leads to the
// blocks; blocks are read in ascending pointer order and never backwards.
#include "radial.hpp"

#include <algorithm>
#include <cstring>

#include "../../field_reader.hpp"

namespace vorlan::nexrad {
namespace {

// Header bytes up to and including the ninth pointer.
constexpr std::uint32_t NINE_POINTER_HEADER_BYTES = 68;

// Byte 0 of the tag is not looked at; bytes 1 to 3 name the block. A name that matches no case
// reads nothing after the tag, and the next pointer's skip moves past the rest of the block. A
// second block with the same name replaces the first one.
Result<void, Level2Error> read_block(ByteCursor& cursor, Msg31Radial& radial) {
    VORLAN_TRY_ASSIGN(tag, eof_to_level2(cursor.read_bytes(4)));
    const auto name = tag.subspan<1, 3>();
    if (std::memcmp(name.data(), "VOL", 3) == 0) {
        VORLAN_TRY_ASSIGN(block, VolumeBlock::read(cursor));
        radial.volume_block = block;
    } else if (std::memcmp(name.data(), "ELV", 3) == 0) {
        VORLAN_TRY_ASSIGN(block, ElevationBlock::read(cursor));
        radial.elevation_block = block;
    } else if (std::memcmp(name.data(), "RAD", 3) == 0) {
        VORLAN_TRY_ASSIGN(block, RadialBlock::read(cursor));
        radial.radial_block = block;
    } else if (auto kind = moment_kind_from_block_name(name)) {
        VORLAN_TRY_ASSIGN(moment, MomentDescriptor::read(cursor));
        radial.moments[index_of(*kind)] = moment;
    }
    return Ok{};
}

}  // namespace

// Only non-zero pointers count. If all nine are zero, smallest stays 0 and the answer is true. A
// table of {0, 72, 80, ...} has 72 as its smallest pointer, so it has a tenth entry; a table
// starting {68, ...} does not.
bool has_tenth_block_pointer(std::span<const std::uint32_t, 9> first_nine) noexcept {
    std::uint32_t smallest = 0;
    for (std::uint32_t pointer : first_nine) {
        if (pointer != 0 && (smallest == 0 || pointer < smallest)) smallest = pointer;
    }
    return smallest != NINE_POINTER_HEADER_BYTES;
}

Result<Msg31Radial, Level2Error> Msg31Radial::read(ByteCursor& cursor) {
    // Block pointers count from the data header's first byte, so this offset is their base.
    const std::uint64_t header_start = cursor.offset();
    FieldReader in(cursor);
    Msg31Radial r{};
    const auto station = in.bytes(4);
    // The station bytes are copied only when all four were read; a short stream is reported by the
    // status check below.
    if (!station.empty()) std::memcpy(r.station_id.data(), station.data(), 4);
    r.collection_ms = in.be<std::uint32_t>();
    r.julian_date = in.be<std::uint16_t>();
    r.azimuth_number = in.be<std::uint16_t>();
    r.azimuth = in.be<float>();
    r.compression_indicator = in.be<std::uint8_t>();
    in.skip(1);
    r.radial_length = in.be<std::uint16_t>();
    r.azimuth_spacing = in.be<std::uint8_t>();
    r.radial_status = in.be<std::uint8_t>();
    r.elevation_number = in.be<std::uint8_t>();
    r.cut_sector_number = in.be<std::uint8_t>();
    r.elevation = in.be<float>();
    r.spot_blanking_status = in.be<std::uint8_t>();
    r.azimuth_indexing_mode = in.be<std::uint8_t>();
    r.block_count = in.be<std::uint16_t>();
    // All nine entries are read first, because the smallest of them decides whether there is a
    // tenth entry, which would make the header 72 bytes.
    for (std::size_t i = 0; i < 9; ++i) r.block_pointers[i] = in.be<std::uint32_t>();
    VORLAN_TRY(in.status());
    r.has_tenth_pointer = has_tenth_block_pointer(std::span<const std::uint32_t, 9>(r.block_pointers.data(), 9));
    if (r.has_tenth_pointer) {
        r.block_pointers[9] = in.be<std::uint32_t>();
        VORLAN_TRY(in.status());
    }

    // Pointers past the block count, and null ones, stay 0: sorted first, skipped.
    const std::size_t table_size = r.has_tenth_pointer ? 10 : 9;
    std::array<std::uint32_t, 10> in_use{};
    // Only the first block_count entries, capped at the table size, are used. With block_count 4,
    // entries 4 to 9 stay 0.
    for (std::size_t i = 0; i < std::min<std::size_t>(r.block_count, table_size); ++i) in_use[i] = r.block_pointers[i];
    // Sorting ascending lets every block be reached by moving forward, and the zeros sort to the
    // front, where they are skipped.
    std::sort(in_use.begin(), in_use.end());

    for (const std::uint32_t pointer : in_use) {
        if (pointer == 0) continue;
        const std::uint64_t block_start = header_start + pointer;
        // A block that starts past the stream's end fails before anything is skipped; the error
        // reports the bytes needed from the cursor against the bytes left.
        if (block_start > cursor.size()) {
            return Level2Error::unexpected_eof(cursor.offset(), block_start - cursor.offset(), cursor.remaining());
        }
        // The check above keeps this skip within the stream, so its result is discarded. The skip
        // only ever moves forward.
        if (block_start > cursor.offset()) (void)cursor.skip(block_start - cursor.offset());
        VORLAN_TRY(read_block(cursor, r));
    }
    return r;
}

}  // namespace vorlan::nexrad
