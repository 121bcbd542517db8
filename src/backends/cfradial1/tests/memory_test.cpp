// What CfRadial1 reads and scans keep, measured by the heap meter: crafted
// volumes that scale one count at a time keep no more uncharged at the
// larger size, and stay under their bound.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "backends/cfradial1/backend.hpp"
#include "backends/cfradial1/tests/nc_writer.hpp"
#include "testing/heap_meter_gtest.hpp"

namespace vorlan::cfradial1 {
namespace {

using testing::NcWriter;
using vorlan::testing::CallMemory;
using vorlan::testing::measure_call;

// Every sweep covers every ray; only moments and coordinates are written
// whole, the moments never (they read as fill values).
struct Shape {
    // Every count below has a small default, so a family sets only the counts it compares.
    std::size_t sweeps = 2;
    std::size_t rays = 2;
    std::size_t sweep_rays = 0;        // of each sweep, from ray 0; 0: all
    std::size_t gates = 2;
    std::size_t moments = 1;
    std::size_t ray_variables = 0;     // one-dimensional, beside the moments
    std::size_t attribute_bytes = 8;   // of each moment's units, standard_name and long_name
    std::size_t mode_bytes = 8;        // of each sweep's mode text
    std::size_t coverage_bytes = 0;    // of the coverage texts as variables; 0: as attributes
    bool unwritten_sweeps = false;     // the sweep variables left to their fill values, every sweep ray 0
};

void int_fill(NcWriter& w, int var, int value) { w.att(var, "_FillValue", NC_INT, 1, &value); }

// Coverage times go in as global attributes, or as blank-padded character variables when
// coverage_bytes is set. With netcdf4, sweep_mode is an NC_STRING variable. Otherwise it is a
// character matrix with a string_length dimension of mode_bytes.
void write_shaped_volume(NcWriter& w, const Shape& s, bool netcdf4) {
    const std::string start_text = "2020-01-01T00:00:00Z", end_text = "2020-01-01T00:01:00Z";
    if (s.coverage_bytes == 0) {
        w.att_text(NC_GLOBAL, "time_coverage_start", start_text);
        w.att_text(NC_GLOBAL, "time_coverage_end", end_text);
    }
    const int latitude = w.var("latitude", NC_DOUBLE, {});
    const int longitude = w.var("longitude", NC_DOUBLE, {});
    const int altitude = w.var("altitude", NC_DOUBLE, {});
    const int sweep = w.dim("sweep", s.sweeps);
    const int time = w.dim("time", s.rays);
    const int range = w.dim("range", s.gates);
    const int starts = w.var("sweep_start_ray_index", NC_INT, {sweep});
    const int ends = w.var("sweep_end_ray_index", NC_INT, {sweep});
    const int numbers = w.var("sweep_number", NC_INT, {sweep});
    const int angles = w.var("fixed_angle", NC_FLOAT, {sweep});
    // The fill values make the unwritten sweep variables read as start 0, end 0 and number 0, with
    // angle 0.5. Every sweep then sits on ray 0 without storing a byte.
    if (s.unwritten_sweeps) {
        for (int var : {starts, ends, numbers}) int_fill(w, var, 0);
        w.att_float(angles, "_FillValue", 0.5F);
    }
    const int modes = netcdf4 ? w.var("sweep_mode", NC_STRING, {sweep})
                              : w.var("sweep_mode", NC_CHAR, {sweep, w.dim("string_length", s.mode_bytes)});
    int coverage_start = -1, coverage_end = -1;
    if (s.coverage_bytes != 0) {
        const int length = w.dim("coverage_length", s.coverage_bytes);
        coverage_start = w.var("time_coverage_start", NC_CHAR, {length});
        coverage_end = w.var("time_coverage_end", NC_CHAR, {length});
    }
    const int times = w.var("time", NC_DOUBLE, {time});
    const int ranges = w.var("range", NC_FLOAT, {range});
    const int azimuths = w.var("azimuth", NC_FLOAT, {time});
    const int elevations = w.var("elevation", NC_FLOAT, {time});
    for (std::size_t m = 0; m < s.moments; ++m) {
        const int moment = w.var("M" + std::to_string(m), NC_FLOAT, {time, range});
        w.att_text(moment, "units", std::string(s.attribute_bytes, 'u'));
        w.att_text(moment, "standard_name", std::string(s.attribute_bytes, 's'));
        w.att_text(moment, "long_name", std::string(s.attribute_bytes, 'l'));
    }
    for (std::size_t v = 0; v < s.ray_variables; ++v) w.var("V" + std::to_string(v), NC_FLOAT, {time});
    // Definitions end here, so that the puts that follow write data.
    w.end_definitions();

    for (int var : {latitude, longitude, altitude}) w.put(var, std::vector<double>{1.0});
    if (!s.unwritten_sweeps) {
        w.put(starts, std::vector<int>(s.sweeps, 0));
        // Each sweep ends at the last ray, or at sweep_rays - 1. With rays = 65536 and sweep_rays
        // = 1, every sweep holds only ray 0, while the file's moments span all 65536 rays.
        w.put(ends, std::vector<int>(s.sweeps, static_cast<int>(s.sweep_rays == 0 ? s.rays : s.sweep_rays) - 1));
        std::vector<int> sweep_numbers(s.sweeps);
        for (std::size_t i = 0; i < s.sweeps; ++i) sweep_numbers[i] = static_cast<int>(i);
        w.put(numbers, sweep_numbers);
        w.put(angles, std::vector<double>(s.sweeps, 0.5));
        const std::string mode(s.mode_bytes, 'x');
        if (netcdf4) {
            w.put_strings(modes, std::vector<const char*>(s.sweeps, mode.c_str()));
        } else {
            std::string rows;
            // Each classic mode row is exactly mode_bytes characters, so the rows simply
            // concatenate to sweeps × mode_bytes characters with no NUL terminator.
            for (std::size_t i = 0; i < s.sweeps; ++i) rows += mode;
            w.put_text(modes, rows);
        }
    }
    if (s.coverage_bytes != 0) {
        // coverage_bytes must be at least the 20 characters of each time text, which are padded
        // with blanks to fill the variable.
        w.put_text(coverage_start, start_text + std::string(s.coverage_bytes - start_text.size(), ' '));
        w.put_text(coverage_end, end_text + std::string(s.coverage_bytes - end_text.size(), ' '));
    }
    std::vector<double> ray_values(s.rays);
    // Ray r gets the value r for time, azimuth and elevation alike, and every gate is 250 apart.
    for (std::size_t r = 0; r < s.rays; ++r) ray_values[r] = static_cast<double>(r);
    for (int var : {times, azimuths, elevations}) w.put(var, ray_values);
    w.put(ranges, std::vector<double>(s.gates, 250.0));
    w.close();
}

// The call's error, empty when it succeeds.
using Call = std::function<std::string(const CfRadial1Backend&, const std::string&)>;

// The error's display text, empty on success, lets READ and SCAN share one Call type whatever
// their Result types.
template <class T>
std::string error_of(const Result<T>& result) {
    return result ? std::string() : result.error().display();
}

const Call READ = [](const CfRadial1Backend& backend, const std::string& path) { return error_of(backend.read(path)); };
const Call SCAN = [](const CfRadial1Backend& backend, const std::string& path) { return error_of(backend.scan(path)); };

// The file is written before measure_call starts, so only the backend call itself is metered. A
// call that fails still returns its memory, but fails the test with its error text.
CallMemory measure(const Shape& shape, bool netcdf4, const Call& call, const std::string& what) {
    NcWriter w(netcdf4 ? NC_NETCDF4 : 0);
    write_shaped_volume(w, shape, netcdf4);
    const CfRadial1Backend backend;
    std::string error;
    const CallMemory memory = measure_call([&] { error = call(backend, w.path()); });
    EXPECT_EQ(error, "") << what;
    return memory;
}

// For each family, the smaller and larger shapes differ in one count. Every family is measured in
// both classic and netCDF-4 form, through both read and scan. expect_charge_follows_count then
// compares the two measurements.
TEST(CfRadial1Memory, ChargeFollowsEachCount) {
    struct Family {
        const char* what;
        Shape smaller, larger;
    };
    // "moments read ahead" keeps 65536 rays but one ray per sweep, so only moment data beyond what
    // the sweeps use could grow with the moment count. "sweeps on ray 0" repeats the free sweeps
    // of unwritten_sweeps over moments with 4 KB attributes.
    const Family families[] = {
        {"sweeps", {.sweeps = 500, .rays = 1}, {.sweeps = 60000, .rays = 1}},
        {"rays", {.sweeps = 1, .rays = 100}, {.sweeps = 1, .rays = 200000}},
        {"gates", {.sweeps = 1, .rays = 1, .gates = 100}, {.sweeps = 1, .rays = 1, .gates = 500000}},
        {"moments", {.sweeps = 10, .rays = 1, .gates = 1, .moments = 4, .attribute_bytes = 1024},
         {.sweeps = 10, .rays = 1, .gates = 1, .moments = 1000, .attribute_bytes = 1024}},
        {"moments read ahead", {.sweeps = 2, .rays = 1 << 16, .sweep_rays = 1, .gates = 4, .moments = 2},
         {.sweeps = 2, .rays = 1 << 16, .sweep_rays = 1, .gates = 4, .moments = 40}},
        {"variables", {.ray_variables = 4}, {.ray_variables = 2000}},
        {"attribute length", {.sweeps = 200, .rays = 1, .gates = 1, .attribute_bytes = 16},
         {.sweeps = 200, .rays = 1, .gates = 1, .attribute_bytes = 16384}},
        {"mode text length", {.sweeps = 10, .mode_bytes = 8}, {.sweeps = 10, .mode_bytes = 100000}},
        {"coverage text length", {.coverage_bytes = 32}, {.coverage_bytes = 1 << 20}},
        {"sweeps on ray 0 of kilobytes of attributes",
         {.sweeps = 100, .rays = 1, .gates = 1, .attribute_bytes = 4096, .unwritten_sweeps = true},
         {.sweeps = 4000, .rays = 1, .gates = 1, .attribute_bytes = 4096, .unwritten_sweeps = true}},
    };
    for (const Family& family : families) {
        for (const bool netcdf4 : {false, true}) {
            // The read and scan calls stay in one pair list, so every family and format goes
            // through both.
            for (const auto& [name, call] : {std::pair{"read", READ}, std::pair{"scan", SCAN}}) {
                const std::string what = std::string(family.what) + (netcdf4 ? ", netCDF-4 " : ", classic ") + name;
                expect_charge_follows_count(measure(family.smaller, netcdf4, call, what),
                                            measure(family.larger, netcdf4, call, what), what);
            }
        }
    }
}

// 200,000 sweeps that cost the file no byte, all on ray 0, each copying a
// moment's 12 KB of attributes: once 2.4 GB, now refused at the bound.
TEST(CfRadial1Memory, SweepsCopyingLongAttributesAreRefusedAtTheBound) {
    NcWriter w;
    // The arithmetic is 200,000 sweeps, each copying 3 attributes of 4096 bytes, or about 2.46 GB
    // if every sweep kept its copy. Passing netcdf4 as true writes sweep_mode as NC_STRING.
    write_shaped_volume(w, {.sweeps = 200000, .rays = 1, .gates = 1, .attribute_bytes = 4096, .unwritten_sweeps = true},
                        true);
    const CfRadial1Backend backend;
    // The result starts as an error, so the asserts below still have a value to check should the
    // metered call never assign one.
    Result<VolumeData> volume = RadarError::invalid_format("not read");
    const CallMemory memory = measure_call([&] { volume = backend.read(w.path()); });
    ASSERT_FALSE(volume);
    // rfind at position 0 checks that the error text starts with "moments of sweep ".
    EXPECT_EQ(volume.error().text.rfind("moments of sweep ", 0), 0U) << volume.error().text;
    EXPECT_NE(volume.error().text.find(" would take this read past its bound of "), std::string::npos);
    // The peak may exceed the charged limit only by the fixed uncharged allowance plus the size of
    // the input file.
    EXPECT_LE(memory.peak_live, memory.limit_bytes + vorlan::testing::UNCHARGED_ALLOWANCE_BYTES +
                                    static_cast<std::int64_t>(memory.input_bytes))
        << describe(memory);
    // The scan of the same file succeeds, so this bound is met by the read alone.
    EXPECT_TRUE(backend.scan(w.path()));
}

}  // namespace
}  // namespace vorlan::cfradial1
