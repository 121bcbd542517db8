// Symbology header checks, then one radial after another, each at the offset
// where the previous one ended.
#include "backends/nexrad_level3/decode/radials.hpp"

#include <algorithm>
#include <cstring>

#include "backends/common/byte_cursor.hpp"

namespace vorlan::nexrad_level3 {
namespace {

// Block divider, block id, 12 unread bytes, packet code, first bin index,
// bins, 4 unread bytes, range scale, radials: 30 bytes.
constexpr std::uint64_t SYMBOLOGY_HEADER_BYTES = 30;
// Count, start angle and width, two bytes each.
constexpr std::uint64_t RADIAL_HEADER_BYTES = 6;
// Widths above 100 tenths, that is 10 degrees, are rejected.
constexpr std::uint16_t MAX_WIDTH_TENTHS = 100;

struct SymbologyHeader {
    std::uint16_t divider;
    std::uint16_t block_id;
    std::uint16_t packet_code;
    std::uint16_t first_bin;
    std::uint16_t bins;
    std::uint16_t range_scale;
    std::uint16_t radials;
};

// Needs SYMBOLOGY_HEADER_BYTES in the cursor; leaves it at the first radial.
SymbologyHeader read_symbology_header_unchecked(ByteCursor& cursor) {
    // Reads follow the byte layout, 2 + 2 + 12 skipped + 2 + 2 + 2 + 4 skipped + 2 + 2 = 30; the
    // skip results are dropped because the caller already required those 30 bytes.
    SymbologyHeader h{};
    h.divider = cursor.read_be_unchecked<std::uint16_t>();
    h.block_id = cursor.read_be_unchecked<std::uint16_t>();
    (void)cursor.skip(12);
    h.packet_code = cursor.read_be_unchecked<std::uint16_t>();
    h.first_bin = cursor.read_be_unchecked<std::uint16_t>();
    h.bins = cursor.read_be_unchecked<std::uint16_t>();
    (void)cursor.skip(4);
    h.range_scale = cursor.read_be_unchecked<std::uint16_t>();
    h.radials = cursor.read_be_unchecked<std::uint16_t>();
    return h;
}

struct RadialHeader {
    std::uint16_t count;         // data bytes (packet 16) or 16-bit words (run-length)
    std::uint16_t start_tenths;  // start angle, tenths of a degree
    std::uint16_t width_tenths;  // 1 to 100
};

Result<RadialHeader, Level3Error> read_radial_header(ByteCursor& cursor, std::uint16_t index, std::uint16_t radials) {
    // require comes first so the three unchecked reads below stay in bounds.
    if (!cursor.require(RADIAL_HEADER_BYTES)) return Level3Error::truncated_at_radial(index, radials);
    RadialHeader h{};
    h.count = cursor.read_be_unchecked<std::uint16_t>();
    h.start_tenths = cursor.read_be_unchecked<std::uint16_t>();
    h.width_tenths = cursor.read_be_unchecked<std::uint16_t>();
    // Zero or over-wide widths fail, reported in degrees, e.g. 105 as 10.5.
    if (h.width_tenths == 0 || h.width_tenths > MAX_WIDTH_TENTHS) {
        return Level3Error::implausible_width(index, static_cast<float>(h.width_tenths) / 10.0f);
    }
    return h;
}

// Centre of the radial: start 3595 and width 10 give (3595 + 5) / 10 = 360.0, left at 360 rather
// than wrapped to 0.
double azimuth_deg(const RadialHeader& h) { return (h.start_tenths + 0.5 * h.width_tenths) / 10.0; }

Result<void, Level3Error> read_digital_radials(ByteCursor& cursor, const SymbologyHeader& header, RadialSet& set) {
    if (header.first_bin != 0) return Level3Error::first_bin_not_zero(header.first_bin);
    // Assumes bins data bytes per radial; longer radials are checked one by one.
    const std::uint64_t needed = (std::uint64_t{header.bins} + RADIAL_HEADER_BYTES) * header.radials;
    if (needed > cursor.remaining()) {
        return Level3Error::radials_too_short(header.radials, header.bins, needed, cursor.remaining());
    }
    for (std::uint16_t i = 0; i < header.radials; ++i) {
        VORLAN_TRY_ASSIGN(radial, read_radial_header(cursor, i, header.radials));
        // A count above bins is allowed: all count bytes are consumed so the next radial starts
        // after them, but only bins bytes are copied into the row.
        if (radial.count < header.bins) return Level3Error::radial_too_short(i, radial.count, header.bins);
        auto data = cursor.read_bytes(radial.count);
        if (!data) return Level3Error::radial_too_short(i, radial.count, header.bins);
        set.azimuths_deg[i] = azimuth_deg(radial);
        std::memcpy(set.levels.row(i), data->data(), header.bins);
    }
    return Ok{};
}

// Runs of (length << 4 | level) bytes from bin 0 outwards; zero-length runs
// are skipped and a run past the last bin ends the radial. Returns the bins
// filled.
std::uint64_t expand_runs(std::span<const std::byte> runs, std::uint8_t* row, std::uint16_t bins) {
    std::uint64_t filled = 0;
    for (std::byte run : runs) {
        // Example: byte 0x35 is a run of 3 bins at level 5.
        const auto length = std::to_integer<std::uint8_t>(run >> 4);
        if (length == 0) continue;
        // A run that would pass the last bin stops expansion; with 4 bins, 0x35 then 0x22 fill 3
        // bins and stop.
        if (filled + length > bins) break;
        std::fill_n(row + filled, length, std::to_integer<std::uint8_t>(run & std::byte{0x0F}));
        filled += length;
    }
    return filled;
}

Result<void, Level3Error> read_run_length_radials(ByteCursor& cursor, const SymbologyHeader& header, RadialSet& set) {
    for (std::uint16_t i = 0; i < header.radials; ++i) {
        VORLAN_TRY_ASSIGN(radial, read_radial_header(cursor, i, header.radials));
        // Count is in 16-bit words, so the runs take 2 × count bytes.
        auto runs = cursor.read_bytes(2 * std::uint64_t{radial.count});
        if (!runs) return Level3Error::radial_too_short(i, radial.count, header.bins);
        set.azimuths_deg[i] = azimuth_deg(radial);
        const std::uint64_t filled = expand_runs(*runs, set.levels.row(i), header.bins);
        // Rows must be filled exactly; the 3-of-4 case above fails here.
        if (filled != header.bins) return Level3Error::rle_length_mismatch(i, filled, header.bins);
    }
    return Ok{};
}

}  // namespace

Result<RadialSet, Level3Error> read_radials(std::span<const std::byte> bytes) {
    ByteCursor cursor(bytes);
    // Fewer than 30 bytes cannot hold the symbology header.
    if (!cursor.require(SYMBOLOGY_HEADER_BYTES)) return Level3Error::symbology_truncated(bytes.size());
    const SymbologyHeader header = read_symbology_header_unchecked(cursor);
    // Divider and block id are checked before the sizes, so a bad header reports this first.
    if (header.divider != 0xFFFF || header.block_id != 1) {
        return Level3Error::bad_symbology_header(static_cast<std::int16_t>(header.divider),
                                                 static_cast<std::int16_t>(header.block_id));
    }
    if (header.bins == 0 || header.radials == 0) return Level3Error::empty_sweep(header.radials, header.bins);
    // Computed in 64 bits; e.g. 720 × 1840 = 1,324,800 passes, while 3600 × 1200 = 4,320,000
    // exceeds the cap.
    const std::uint64_t gates = std::uint64_t{header.radials} * header.bins;
    if (gates > GATE_CAP) return Level3Error::gate_cap_exceeded(header.radials, header.bins, gates, GATE_CAP);
    // The packet code is tested after the cap, so an oversized sweep reports the cap even with an
    // unknown packet.
    if (header.packet_code != DIGITAL_RADIAL_PACKET && header.packet_code != RUN_LENGTH_RADIAL_PACKET) {
        return Level3Error::unsupported_packet(header.packet_code);
    }

    // Allocated before any radial is read; the cap bounds the levels grid to 4,000,000 one-byte
    // cells.
    RadialSet set{std::vector<double>(header.radials), Grid<std::uint8_t>(header.radials, header.bins),
                  header.range_scale};
    // Packet 16 reads a byte per bin; any other code reaching here is the run-length packet.
    if (header.packet_code == DIGITAL_RADIAL_PACKET) {
        VORLAN_TRY(read_digital_radials(cursor, header, set));
    } else {
        VORLAN_TRY(read_run_length_radials(cursor, header, set));
    }
    return set;
}

}  // namespace vorlan::nexrad_level3
