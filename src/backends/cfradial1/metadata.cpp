// CfRadial1 volume metadata.
#include "backends/cfradial1/metadata.hpp"

#include <utility>

#include "backends/cfradial1/nc_attributes.hpp"
#include "backends/cfradial1/time_coverage.hpp"
#include "backends/cfradial1/variables.hpp"

namespace vorlan::cfradial1 {
namespace {

// Turns a failed read into an absent value, dropping the error whatever its kind, so a file that
// lacks an optional variable still reads.
template <class T>
std::optional<T> value_or_absent(Result<T> result) {
    if (!result) return std::nullopt;
    return std::move(result).value();
}

}  // namespace

// Lowers only the ASCII letters A to Z and leaves every other byte, UTF-8 included, as it is:
// "Fixed" becomes "fixed".
std::string lowercase_for_keywords(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lowered;
}

std::optional<UtcDateTime> parse_time_coverage(std::string_view text) { return UtcDateTime::parse_rfc3339(text); }

// The whole text must equal a keyword once lowered: "Ship" gives Ship, while "ship " or any other
// word gives no type.
std::optional<PlatformType> platform_type_code(std::string_view text) {
    static constexpr std::pair<std::string_view, PlatformType> CODES[] = {
        {"fixed", PlatformType::Fixed},       {"vehicle", PlatformType::Vehicle},
        {"ship", PlatformType::Ship},         {"aircraft", PlatformType::Aircraft},
        {"satellite", PlatformType::Satellite},
    };
    const std::string lowered = lowercase_for_keywords(text);
    for (const auto& [keyword, code] : CODES)
        if (lowered == keyword) return code;
    return std::nullopt;
}

Result<std::int32_t> read_volume_number(const NcFile& file) { return read_scalar_i32(file, "volume_number"); }

// Builds the names through a scratch metadata so they match what the model's own setter writes,
// one name per sweep.
std::vector<std::string> cfradial1_sweep_names(std::size_t n) {
    VolumeMetadata names;
    set_sweep_group_names(names, n);
    return std::move(names.sweep_group_names);
}

Result<VolumeMetadata> read_cfradial1_metadata(const NcFile& file, GridBudget& budget) {
    VORLAN_TRY_ASSIGN(instrument_name, read_global_text(file, "instrument_name"));
    VORLAN_TRY_ASSIGN(institution, read_global_text(file, "institution"));
    VORLAN_TRY_ASSIGN(latitude, read_scalar_f64(file, "latitude"));
    VORLAN_TRY_ASSIGN(longitude, read_scalar_f64(file, "longitude"));
    VORLAN_TRY_ASSIGN(altitude, read_scalar_f64(file, "altitude"));
    const std::optional<double> altitude_agl = value_or_absent(read_scalar_f64(file, "altitude_agl"));
    VORLAN_TRY_ASSIGN(coverage, read_time_coverage(file, budget));
    // Ray times are stored in these units; the coverage need not be their reference.
    const std::optional<std::string> time_units = value_or_absent(read_time_units(file)).value_or(std::nullopt);
    VORLAN_TRY_ASSIGN(sweep_numbers, read_i32_vector(file, "sweep_number", budget));
    VORLAN_TRY_ASSIGN(fixed_angles, read_f64_vector(file, "fixed_angle", budget));
    // A missing or unreadable volume_number becomes 0 before the unsigned cast below.
    const std::int32_t volume_number = value_or_absent(read_volume_number(file)).value_or(0);
    const std::optional<double> frequency = value_or_absent(read_scalar_f64(file, "frequency"));
    VORLAN_TRY_ASSIGN(platform_type, read_global_text(file, "platform_type"));

    // A missing instrument name becomes "unknown"; the start and end are the coverage attributes
    // as read.
    VolumeMetadata metadata = VolumeMetadata::make(instrument_name.value_or("unknown"), coverage.start, coverage.end, latitude,
                                                   longitude, altitude);
    metadata.institution = institution.value_or("unknown");
    metadata.altitude_agl = altitude_agl;
    metadata.volume_number = static_cast<std::uint32_t>(volume_number);
    // A platform_type text that matches no keyword leaves the field with no value.
    if (platform_type) metadata.platform_type = platform_type_code(*platform_type);
    // The model's lists, which cannot charge where they grow; the names fit
    // in their strings.
    const std::size_t sweeps = sweep_numbers.size();
    // Charged before either list is filled: with 32-byte strings, 10 sweep numbers and 10 angles
    // cost 320 + 80 = 400 bytes. The names follow the sweep_number count and the angles the
    // fixed_angle count, which may differ.
    VORLAN_TRY(budget.charge_bytes(sweeps * sizeof(std::string) + fixed_angles.size() * sizeof(double),
                                   "sweep names and angles"));
    metadata.sweep_group_names = cfradial1_sweep_names(sweeps);
    metadata.sweep_fixed_angles.assign(fixed_angles.begin(), fixed_angles.end());
    metadata.frequency = frequency;
    if (time_units) metadata.attributes.emplace("time_units", *time_units);
    return metadata;
}

}  // namespace vorlan::cfradial1
