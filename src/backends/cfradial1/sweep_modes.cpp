// Reading and naming sweep modes.
#include "backends/cfradial1/sweep_modes.hpp"

#include <netcdf.h>

#include <array>
#include <utility>

#include "backends/cfradial1/metadata.hpp"
#include "backends/cfradial1/netcdf_lock.hpp"
#include "backends/cfradial1/variables.hpp"
#include "util/utf8.hpp"

namespace vorlan::cfradial1 {
namespace {

constexpr std::string_view UNKNOWN = "unknown";

std::string string_entry(const Variable& variable, std::size_t j) {
    const std::array<std::size_t, 1> start{j};
    const std::array<std::size_t, 1> count{1};
    const std::array<std::ptrdiff_t, 1> stride{1};
    char* value = nullptr;
    if (locked([&] {
            return nc_get_vars_string(variable.group, variable.id, start.data(), count.data(), stride.data(), &value);
        }) != NC_NOERR)
        return std::string(UNKNOWN);
    std::string text = value == nullptr ? std::string() : utf8_lossy(value);
    if (locked([&] { return nc_free_string(1, &value); }) != NC_NOERR) return std::string(UNKNOWN);
    return text;
}

// Fixed-width rows are padded with zero bytes or blanks.
std::vector<std::string> character_rows(const Variable& variable) {
    const std::size_t rows = variable.lengths[0];
    const std::size_t width = variable.lengths[1];
    std::vector<std::string> texts(rows, std::string(UNKNOWN));
    auto total = bounded_value_count(variable, variable.lengths);
    if (!total || *total == 0) return texts;
    std::string bytes(*total, '\0');
    const std::array<std::size_t, 2> start{0, 0};
    const std::array<std::ptrdiff_t, 2> stride{1, 1};
    if (locked([&] {
            return nc_get_vars_text(variable.group, variable.id, start.data(), variable.lengths.data(), stride.data(),
                                    bytes.data());
        }) != NC_NOERR)
        return texts;
    for (std::size_t row = 0; row < rows; ++row) {
        std::string_view text = std::string_view(bytes).substr(row * width, width);
        text = text.substr(0, text.find('\0'));
        const std::size_t last = text.find_last_not_of(' ');
        text = last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
        texts[row] = utf8_lossy(text);
    }
    return texts;
}

}  // namespace

Result<std::vector<std::string>> read_sweep_modes(const NcFile& file) {
    VORLAN_TRY_ASSIGN(variable, require_variable(file, "sweep_mode"));
    if (variable.lengths.empty()) return std::vector<std::string>{};
    const std::size_t rows = variable.lengths[0];
    if (rows > MAX_READ_VALUES)
        return RadarError::data_conversion("variable sweep_mode has more than " + std::to_string(MAX_READ_VALUES) +
                                           " entries");
    if (variable.type == NC_CHAR && variable.lengths.size() == 2) return character_rows(variable);
    std::vector<std::string> modes;
    modes.reserve(rows);
    for (std::size_t j = 0; j < rows; ++j)
        modes.push_back(variable.type == NC_STRING && variable.lengths.size() == 1 ? string_entry(variable, j)
                                                                                 : std::string(UNKNOWN));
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
        {"pointing", SweepMode::Pointing},
        {"pnt", SweepMode::Pointing},
        {"calibration", SweepMode::Calibration},
        {"cal", SweepMode::Calibration},
        {"vertical_pointing", SweepMode::VerticalPointing},
        {"vert", SweepMode::VerticalPointing},
    };
    const std::string lowered = lowercase_for_keywords(text);
    for (const auto& [keyword, code] : CODES)
        if (lowered == keyword) return code;
    return SweepMode::AzimuthSurveillance;
}

}  // namespace vorlan::cfradial1
