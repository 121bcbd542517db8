// The shared volume / sweep / moment model every backend decodes into. Plain
// values with one owner each; copies are deep.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "attributes.hpp"
#include "util/datetime.hpp"
#include "util/grid.hpp"

namespace vorlan {

enum class SweepMode : std::uint8_t {
    AzimuthSurveillance = 0,
    ElevationSurveillance = 1,  // also every RHI sweep
    Sector = 2,
    Coplane = 3,
    Pointing = 4,
    ManualPpi = 5,
    ManualRhi = 6,
    Idle = 7,
    Calibration = 8,
    VerticalPointing = 9,
};

// Codes 1, 2 and 3 all read "staggered".
enum class PrtMode : std::uint8_t { Fixed = 0, Staggered = 1, Staggered2 = 2, Staggered3 = 3, Dual = 4 };
enum class FollowMode : std::uint8_t { None = 0, Sun = 1, Vehicle = 2, Aircraft = 3, Target = 4, Manual = 5 };
enum class PlatformType : std::uint8_t { Fixed = 0, Vehicle = 1, Ship = 2, Aircraft = 3, Satellite = 4 };

// Labels as the Python layer shows them; an absent optional reads "not_set"
// (PrtMode, FollowMode) or "fixed" (PlatformType).
std::string_view label(SweepMode mode) noexcept;
std::string_view label(std::optional<PrtMode> mode) noexcept;
std::string_view label(std::optional<FollowMode> mode) noexcept;
std::string_view label(std::optional<PlatformType> type) noexcept;

struct MomentData {
    std::string name;
    std::optional<std::string> standard_name;
    std::optional<std::string> long_name;
    std::string units;
    Grid<float> data;  // rays x gates; NaN marks a gate without a value
    std::optional<Grid<std::uint8_t>> raw_levels;
    std::optional<float> fill_value;
    std::optional<float> scale_factor;
    std::optional<float> add_offset;
    std::optional<LevelEncoding> level_encoding;
};

struct Coordinates {
    std::vector<double> time;      // seconds since the Unix epoch per ray; NaN when unknown
    std::vector<float> range;      // metres per gate
    std::vector<float> azimuth;    // degrees per ray
    std::vector<float> elevation;  // degrees per ray
};

struct SweepMetadata {
    std::uint32_t sweep_number = 0;
    double fixed_angle = 0.0;  // degrees
    SweepMode sweep_mode = SweepMode::AzimuthSurveillance;
    std::optional<PrtMode> prt_mode;
    std::optional<FollowMode> follow_mode;
    bool is_complete = true;
    std::optional<NexradSweepAttrs> nexrad_attrs;
    std::optional<SigmetSweepAttrs> sigmet_attrs;
    std::optional<Level3SweepAttrs> level3_attrs;
};

struct SweepData {
    SweepMetadata metadata;
    // A later insert under the same name replaces the earlier moment.
    std::unordered_map<std::string, MomentData> moments;
    Coordinates coordinates;

    void insert_moment(MomentData moment) {
        std::string key = moment.name;
        moments.insert_or_assign(std::move(key), std::move(moment));
    }
};

struct VolumeMetadata {
    std::string instrument_name;
    std::string institution;
    double latitude = 0.0;   // degrees north; NaN when unknown
    double longitude = 0.0;  // degrees east; NaN when unknown
    double altitude = 0.0;   // metres above mean sea level; NaN when unknown
    std::optional<double> altitude_agl;
    std::optional<double> frequency;
    std::optional<std::string> site_id;
    UtcDateTime time_coverage_start;
    UtcDateTime time_coverage_end;
    std::uint32_t volume_number = 0;
    std::optional<PlatformType> platform_type;
    std::vector<std::string> sweep_group_names;
    std::vector<double> sweep_fixed_angles;
    std::vector<std::uint64_t> incomplete_sweeps;
    std::unordered_map<std::string, std::string> attributes;
    std::optional<NexradVolumeAttrs> nexrad_attrs;
    std::optional<SigmetVolumeAttrs> sigmet_attrs;

    // Instrument name, coverage and site; every other field empty, absent or 0.
    static VolumeMetadata make(std::string instrument_name, UtcDateTime time_coverage_start,
                               UtcDateTime time_coverage_end, double latitude, double longitude,
                               double altitude);
};

// Replaces the names by "sweep_0" .. "sweep_{n-1}".
void set_sweep_group_names(VolumeMetadata& metadata, std::size_t n);

struct VolumeData {
    VolumeMetadata metadata;
    std::vector<SweepData> sweeps;  // scan (file) order
};

}  // namespace vorlan
