// Whole CfRadial1 reads against their floor: the same variables read bare
// through netCDF-C (open, every coordinate, sweep and site variable, every
// moment variable whole as float, close), with no model built. Runs
// alternate between the two so both see the same machine state.
//
//   cfradial1_read_bench [--repeat N] FILE...
#include <netcdf.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "backends/cfradial1/backend.hpp"
#include "bench_support.hpp"

namespace {


void check(int status, const std::string& what) {
    if (status != NC_NOERR) fail(what + ": " + nc_strerror(status));
}

std::size_t value_count(int ncid, int varid) {
    int rank = 0;
    check(nc_inq_varndims(ncid, varid, &rank), "rank");
    std::vector<int> dims(static_cast<std::size_t>(rank));
    check(nc_inq_vardimid(ncid, varid, dims.data()), "dimensions");
    std::size_t total = 1;
    for (int dim : dims) {
        std::size_t length = 0;
        check(nc_inq_dimlen(ncid, dim, &length), "dimension length");
        total *= length;
    }
    return total;
}

// Every buffer a read fills, kept until the read ends as a reader's result
// would be; left uninitialised, as a reader that fills every value may.
struct Buffers {
    std::vector<std::unique_ptr<char[]>> held;
};

template <class T, class Get>
void read_whole(int ncid, const char* name, Get get, Buffers& buffers) {
    int varid = 0;
    if (nc_inq_varid(ncid, name, &varid) != NC_NOERR) return;
    std::unique_ptr<char[]> values(new char[std::max<std::size_t>(value_count(ncid, varid), 1) * sizeof(T)]);
    check(get(ncid, varid, reinterpret_cast<T*>(values.get())), name);
    buffers.held.push_back(std::move(values));
}

// The floor: what a read must at least ask of the library.
std::size_t bare_read(const std::string& path) {
    Buffers buffers;
    int ncid = 0;
    check(nc_open(path.c_str(), NC_NOWRITE, &ncid), path);
    for (const char* name : {"sweep_start_ray_index", "sweep_end_ray_index", "sweep_number"})
        read_whole<int>(ncid, name, nc_get_var_int, buffers);
    for (const char* name : {"fixed_angle", "time", "latitude", "longitude", "altitude"})
        read_whole<double>(ncid, name, nc_get_var_double, buffers);
    for (const char* name : {"range", "azimuth", "elevation"}) read_whole<float>(ncid, name, nc_get_var_float, buffers);
    int count = 0;
    check(nc_inq_varids(ncid, &count, nullptr), "variables");
    std::vector<int> ids(static_cast<std::size_t>(count));
    check(nc_inq_varids(ncid, &count, ids.data()), "variables");
    int points = -1;
    if (nc_inq_dimid(ncid, "n_points", &points) != NC_NOERR) points = -1;
    std::size_t moments = 0;
    for (int id : ids) {
        char name[NC_MAX_NAME + 1] = {};
        check(nc_inq_varname(ncid, id, name), "name");
        int rank = 0, first = -1;
        nc_type type = NC_NAT;
        check(nc_inq_varndims(ncid, id, &rank), name);
        check(nc_inq_vartype(ncid, id, &type), name);
        if (rank == 1) check(nc_inq_vardimid(ncid, id, &first), name);
        const bool ragged = rank == 1 && first == points;
        if (type == NC_CHAR || type == NC_STRING || !(rank == 2 || ragged)) continue;
        read_whole<float>(ncid, name, nc_get_var_float, buffers);
        ++moments;
    }
    nc_close(ncid);
    return moments;
}

}  // namespace

int main(int argc, char** argv) {
    int repeat = 15;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) {
            repeat = std::max(1, std::atoi(argv[++i]));
        } else {
            paths.emplace_back(argv[i]);
        }
    }
    if (paths.empty()) fail("usage: cfradial1_read_bench [--repeat N] FILE...");
    const vorlan::cfradial1::CfRadial1Backend backend;
    for (const std::string& path : paths) {
        if (auto refused = backend.scan(path); !refused) {
            std::printf("%s: not read (%s)\n", path.c_str(), refused.error().display().c_str());
            continue;
        }
        std::vector<double> floor, ours;
        std::size_t moments = 0, sweeps = 0;
        for (int r = 0; r <= repeat; ++r) {  // the first round only warms the caches
            const auto floor_start = Clock::now();
            moments = bare_read(path);
            const double floor_s = seconds_since(floor_start);
            const auto read_start = Clock::now();
            auto volume = backend.read(path);
            const double read_s = seconds_since(read_start);
            if (!volume) fail(path + ": " + volume.error().display());
            sweeps = volume->sweeps.size();
            if (r == 0) continue;
            floor.push_back(floor_s);
            ours.push_back(read_s);
        }
        std::printf("%s: %zu sweeps, %zu moment variables; floor (bare netCDF-C reads of the same variables) "
                    "%.2f ms, CfRadial1 read %.2f ms, ratio %.2f (medians of %d runs)\n",
                    path.c_str(), sweeps, moments, median(floor) * 1e3, median(ours) * 1e3,
                    median(ours) / median(floor), repeat);
    }
    return 0;
}
