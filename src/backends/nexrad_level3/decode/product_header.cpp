// The header checks of a Level III product, in the order that decides which
// failure a malformed product reports.
#include "backends/nexrad_level3/decode/product_header.hpp"

#include <cmath>

#include "backends/nexrad_level3/decode/pdb.hpp"

namespace vorlan::nexrad_level3 {
namespace {

// PDB halfword numbers of the fields read here.
constexpr std::uint64_t LATITUDE_HW = 2;
// Halfword k starts at H + 16 + 2k, so latitude (2) fills H + 20 to H + 24 and longitude (4) fills
// H + 24 to H + 28.
constexpr std::uint64_t LONGITUDE_HW = 4;
constexpr std::uint64_t HEIGHT_HW = 6;
constexpr std::uint64_t PRODUCT_CODE_HW = 7;
constexpr std::uint64_t VCP_HW = 9;
constexpr std::uint64_t SCAN_DATE_HW = 12;
constexpr std::uint64_t SCAN_SECONDS_HW = 13;
constexpr std::uint64_t ELEVATION_HW = 21;

constexpr std::int64_t SECONDS_PER_DAY = 86'400;

// The scan may run up to one day ahead of the clock.
Result<void, Level3Error> check_not_in_future(std::int64_t scan_time, UtcDateTime now) {
    // Whole seconds of scan - now, truncated toward zero: the clock's fraction
    // takes one second off a scan ahead of it.
    std::int64_t ahead_s = scan_time - now.unix_seconds();
    // Example: now at 1000.3 s and a scan at 87401 give 86401, cut to 86400 because the real gap
    // of 86400.7 truncates there, so the scan passes.
    if (ahead_s > 0 && now.nanoseconds() > 0) --ahead_s;
    if (ahead_s > SECONDS_PER_DAY) {
        return Level3Error::scan_in_future(static_cast<double>(ahead_s) / static_cast<double>(SECONDS_PER_DAY));
    }
    return Ok{};
}

}  // namespace

Result<ProductHeader, Level3Error> read_product_header(std::span<const std::byte> bytes, UtcDateTime now) {
    ProductHeader header;
    // Every PDB offset read below is relative to this offset.
    VORLAN_TRY_ASSIGN(message_offset, find_message_header(bytes));
    header.message_offset = message_offset;
    const PdbFields pdb(bytes, message_offset);
    {
        // Two bytes at the offset are in range, since the search accepted it only with 21 bytes
        // after it.
        ByteCursor code_cursor(bytes.subspan(static_cast<std::size_t>(message_offset), 2));
        header.message_code = code_cursor.read_be_unchecked<std::uint16_t>();
    }
    header.product = lookup_product(header.message_code);
    // The search accepted only codes lookup_product finds, so a null row here is an internal
    // inconsistency and is thrown, not returned.
    if (header.product == nullptr) throw InternalFault("accepted message header holds an unknown code");
    // Unimplemented families are rejected before the AWIPS id and the PDB are read, so this
    // failure wins over any later fault.
    if (!packet_family_implemented(*header.product)) {
        return Level3Error::family_not_implemented(static_cast<std::int16_t>(header.message_code));
    }

    VORLAN_TRY_ASSIGN(awips, parse_text_header(bytes));
    // Computed before awips is moved into the header.
    header.prefix_index = prefix_index(awips.category);
    header.awips = std::move(awips);

    // This one check covers every PDB read below; the last of them, elevation at H + 58, ends by H
    // + 60.
    if (bytes.size() < message_offset + PDB_END_OFFSET) {
        return Level3Error::truncated_before_pdb(bytes.size(), message_offset + PDB_END_OFFSET);
    }

    VORLAN_TRY_ASSIGN(days, pdb.read<std::uint16_t>(SCAN_DATE_HW));
    VORLAN_TRY_ASSIGN(seconds, pdb.read<std::uint32_t>(SCAN_SECONDS_HW));
    // Day 0 would give a negative time, and seconds must fall in 0 to 86399.
    if (days == 0 || seconds >= SECONDS_PER_DAY) return Level3Error::implausible_scan_time(days, seconds);
    // Day 1 is 1970-01-01.
    header.scan_time = (std::int64_t{days} - 1) * SECONDS_PER_DAY + seconds;
    // Example: days 2 and seconds 3600 give 90000; a time that UtcDateTime::from_unix rejects is
    // reported as implausible too.
    if (!UtcDateTime::from_unix(header.scan_time)) return Level3Error::implausible_scan_time(days, seconds);
    VORLAN_TRY(check_not_in_future(header.scan_time, now));

    VORLAN_TRY_ASSIGN(product_code, pdb.read<std::uint16_t>(PRODUCT_CODE_HW));
    // Checked only after the time checks, so a product failing both reports the time.
    if (product_code != header.message_code) {
        return Level3Error::product_code_mismatch(static_cast<std::int16_t>(product_code),
                                                  static_cast<std::int16_t>(header.message_code));
    }

    // Thousandths of a degree.
    VORLAN_TRY_ASSIGN(latitude_milli, pdb.read<std::int32_t>(LATITUDE_HW));
    VORLAN_TRY_ASSIGN(longitude_milli, pdb.read<std::int32_t>(LONGITUDE_HW));
    header.latitude = latitude_milli / 1000.0;
    header.longitude = longitude_milli / 1000.0;
    if (std::fabs(header.latitude) > 90.0 || std::fabs(header.longitude) > 180.0) {
        return Level3Error::site_not_on_earth(header.latitude, header.longitude);
    }

    // VCP, height and elevation are stored as read, with no range test.
    VORLAN_TRY_ASSIGN(vcp, pdb.read<std::uint16_t>(VCP_HW));
    VORLAN_TRY_ASSIGN(height_feet, pdb.read<std::int16_t>(HEIGHT_HW));
    VORLAN_TRY_ASSIGN(elevation_tenths, pdb.read<std::int16_t>(ELEVATION_HW));
    header.vcp = vcp;
    header.height_feet = height_feet;
    header.elevation_tenths = elevation_tenths;
    return header;
}

// Reads the system clock once per call.
Result<ProductHeader, Level3Error> read_product_header(std::span<const std::byte> bytes) {
    return read_product_header(bytes, UtcDateTime::now());
}

}  // namespace vorlan::nexrad_level3
