// Test-only: the pieces of a small CfRadial1 volume, written variable group
// by variable group so each test leaves out or changes the piece it is about.
#pragma once

#include <string>
#include <vector>

#include "backends/cfradial1/sweep.hpp"
#include "backends/cfradial1/tests/nc_writer.hpp"

namespace vorlan::cfradial1::testing {

inline constexpr std::size_t FIXTURE_RAYS = 20;
inline constexpr std::size_t FIXTURE_GATES = 5;

// latitude, longitude and altitude stored without dimensions.
inline void write_site(NcWriter& w) {
    w.put(w.var("latitude", NC_DOUBLE, {}), std::vector<double>{52.5});
    w.put(w.var("longitude", NC_DOUBLE, {}), std::vector<double>{13.25});
    w.put(w.var("altitude", NC_DOUBLE, {}), std::vector<double>{110.0});
}

inline void write_coverage(NcWriter& w, const std::string& start = "2008-09-14T18:28:34Z",
                           const std::string& end = "2008-09-14T18:33:00Z") {
    w.att_text(NC_GLOBAL, "time_coverage_start", start);
    w.att_text(NC_GLOBAL, "time_coverage_end", end);
}

// Two sweeps over rays 0..9 and 10..19, numbered 3 and 4, modes as strings.
inline void write_sweeps(NcWriter& w, std::vector<int> starts = {0, 10}, std::vector<int> ends = {9, 19},
                         std::vector<const char*> modes = {"ppi", "RHI"}) {
    const int sweep = w.dim("sweep", starts.size());
    w.put(w.var("sweep_start_ray_index", NC_INT, {sweep}), starts);
    w.put(w.var("sweep_end_ray_index", NC_INT, {sweep}), ends);
    std::vector<int> numbers;
    std::vector<double> angles;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        numbers.push_back(static_cast<int>(i) + 3);
        angles.push_back(0.5 + static_cast<double>(i));
    }
    w.put(w.var("sweep_number", NC_INT, {sweep}), numbers);
    w.put(w.var("fixed_angle", NC_FLOAT, {sweep}), angles);
    if (!modes.empty()) w.put_strings(w.var("sweep_mode", NC_STRING, {sweep}), modes);
}

// time (ray r holds 1000 + r), range, azimuth (r degrees), elevation, and a
// float moment DBZ whose gate g of ray r holds r * 10 + g.
inline void write_rays(NcWriter& w) {
    const int time = w.dim("time", FIXTURE_RAYS);
    const int range = w.dim("range", FIXTURE_GATES);
    std::vector<double> times, azimuths, elevations, ranges, dbz;
    for (std::size_t r = 0; r < FIXTURE_RAYS; ++r) {
        times.push_back(1000.0 + static_cast<double>(r));
        azimuths.push_back(static_cast<double>(r));
        elevations.push_back(0.5);
        for (std::size_t g = 0; g < FIXTURE_GATES; ++g) dbz.push_back(static_cast<double>(r * 10 + g));
    }
    for (std::size_t g = 0; g < FIXTURE_GATES; ++g) ranges.push_back(250.0 * static_cast<double>(g + 1));
    w.put(w.var("time", NC_DOUBLE, {time}), times);
    w.put(w.var("range", NC_FLOAT, {range}), ranges);
    w.put(w.var("azimuth", NC_FLOAT, {time}), azimuths);
    w.put(w.var("elevation", NC_FLOAT, {time}), elevations);
    const int moment = w.var("DBZ", NC_FLOAT, {time, range});
    w.att_text(moment, "units", "dBZ");
    w.att_text(moment, "standard_name", "equivalent_reflectivity_factor");
    w.att_text(moment, "long_name", "Reflectivity");
    w.att_float(moment, "_FillValue", -9999.0F);
    w.att_float(moment, "scale_factor", 0.5F);
    w.att_float(moment, "add_offset", 1.0F);
    w.put(moment, dbz);
}

// A whole valid volume.
inline void write_volume(NcWriter& w) {
    write_site(w);
    write_coverage(w);
    write_sweeps(w);
    write_rays(w);
}

// Closes the file and reads its sweep `index`.
inline Result<SweepData> sweep_of(NcWriter& w, std::uint64_t index) {
    w.close();
    auto file = NcFile::open(w.path());
    if (!file) return file.error();
    GridBudget budget(CFRADIAL1_GRID_BOUND, file->size_bytes());
    return read_cfradial1_sweep(*file, index, budget);
}

}  // namespace vorlan::cfradial1::testing
