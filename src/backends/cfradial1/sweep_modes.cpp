// Reading and naming sweep modes.
#include "backends/cfradial1/sweep_modes.hpp"

#include <netcdf.h>

#include <algorithm>
#include <utility>

#include "backends/cfradial1/metadata.hpp"
#include "backends/cfradial1/text_variables.hpp"
#include "backends/cfradial1/variables.hpp"
#include "util/utf8.hpp"

namespace vorlan::cfradial1 {
namespace {

// Not a keyword in sweep_mode_code's table, so it maps to that function's default code.
constexpr std::string_view UNKNOWN = "unknown";

// Fixed-width rows are padded with zero bytes or blanks.
Result<void> read_character_rows(const Variable& variable, ChargedVector<SweepMode>& modes, GridBudget& budget) {
    // Callers pass only two-dimensional variables here: rows are sweeps, and the width is the
    // fixed text length.
    const std::size_t rows = variable.lengths[0];
    const std::size_t width = variable.lengths[1];
    VORLAN_TRY_ASSIGN(bytes, read_all_chars(variable, budget));
    // Every row starts as unknown, so an empty byte read (for example a width of 0) leaves all
    // rows at the default code.
    modes.assign(rows, sweep_mode_code(UNKNOWN));
    if (bytes.empty()) return Ok{};
    const std::string_view all(bytes.data(), bytes.size());
    // Row r covers bytes [r*width, (r+1)*width); with width 8, row 2 starts at byte 16.
    for (std::size_t row = 0; row < rows; ++row) modes[row] = sweep_mode_code(fixed_width_text(all.substr(row * width, width)));
    return Ok{};
}

}  // namespace

Result<std::size_t> sweep_mode_entries(const Variable& variable) {
    // A dimensionless sweep_mode yields no entries rather than one.
    if (variable.lengths.empty()) return std::size_t{0};
    if (variable.lengths[0] > MAX_READ_VALUES)
        return RadarError::data_conversion("variable sweep_mode has more than " + std::to_string(MAX_READ_VALUES) +
                                           " entries");
    return variable.lengths[0];
}

Result<ChargedVector<SweepMode>> read_sweep_modes(const NcFile& file, GridBudget& budget) {
    VORLAN_TRY_ASSIGN(variable, require_variable(file, "sweep_mode"));
    VORLAN_TRY_ASSIGN(rows, sweep_mode_entries(variable));
    auto modes = charged_vector<SweepMode>(budget, "sweep modes");
    if (rows == 0) return modes;
    // Only a two-dimensional character array is read as text rows; a one-dimensional NC_CHAR
    // variable falls to the all-unknown branch below.
    if (variable.type == NC_CHAR && variable.lengths.size() == 2) {
        VORLAN_TRY(read_character_rows(variable, modes, budget));
        return modes;
    }
    modes.reserve(rows);
    // Any other type or shape still gets one entry per first-dimension row, all unknown, so the
    // count matches sweep_mode_entries.
    if (variable.type != NC_STRING || variable.lengths.size() != 1) {
        modes.assign(rows, sweep_mode_code(UNKNOWN));
        return modes;
    }
    // Entry by entry, a file of 200,000 sweeps would take seconds in library
    // calls alone; a slice that cannot be read is read entry by entry, so
    // only its unreadable entries are "unknown".
    const std::size_t per_read = string_entries_per_read(variable);
    const auto take = [&](std::string_view text) { modes.push_back(sweep_mode_code(utf8_lossy(text))); };
    // The loop reads slices of per_read entries, and the last slice may be shorter: 10 rows at 4
    // per read give slices at 0, 4 and 8 of 4, 4 and 2 entries.
    for (std::size_t j = 0; j < rows; j += per_read) {
        const std::size_t count = std::min(per_read, rows - j);
        if (read_string_entries(variable, j, count, take)) continue;
        for (std::size_t k = j; k < j + count; ++k)
            modes.push_back(sweep_mode_code(read_string_entry(variable, k).value_or(std::string(UNKNOWN))));
    }
    return modes;
}

SweepMode sweep_mode_code(std::string_view text) {
    static constexpr std::pair<std::string_view, SweepMode> CODES[] = {
        {"azimuth_surveillance", SweepMode::AzimuthSurveillance},
        {"ppi", SweepMode::AzimuthSurveillance},
        {"sur", SweepMode::AzimuthSurveillance},
        {"rhi", SweepMode::ElevationSurveillance},
        {"elevation_surveillance", SweepMode::ElevationSurveillance},
        {"sector", SweepMode::Sector},
        {"sec", SweepMode::Sector},
        {"coplane", SweepMode::Coplane},
        {"pointing", SweepMode::Pointing},
        {"pnt", SweepMode::Pointing},
        {"manual_ppi", SweepMode::ManualPpi},
        {"manual_rhi", SweepMode::ManualRhi},
        {"idle", SweepMode::Idle},
        {"calibration", SweepMode::Calibration},
        {"cal", SweepMode::Calibration},
        {"vertical_pointing", SweepMode::VerticalPointing},
        {"vert", SweepMode::VerticalPointing},
    };
    // The whole lowered text must equal a keyword, not just start with one, so "PPI" matches but
    // "ppi_scan" falls to the default.
    const std::string lowered = lowercase_for_keywords(text);
    for (const auto& [keyword, code] : CODES)
        if (lowered == keyword) return code;
    // No match, including "unknown" and empty text, gives AzimuthSurveillance, the same code as
    // "ppi", so an unreadable mode looks the same as a surveillance one.
    return SweepMode::AzimuthSurveillance;
}

}  // namespace vorlan::cfradial1
