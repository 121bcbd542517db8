// CfRadial1 seeds. The test data hold no classic CfRadial1 file, so the
// small netCDF-4 ones are rewritten as CDF-1, CDF-2 and CDF-5, with global
// time_coverage_start/end attributes taken from their variables of those
// names so that whole reads get past the metadata: they seed the classic
// harness and the narrowed netCDF-4 one (which takes classic input). The
// raw HDF5 harness gets the files as they are and rewritten as netCDF-4.
#include <netcdf.h>

#include "backends/cfradial1/nc_file.hpp"
#include "netcdf_rewrite.hpp"
#include "seeds.hpp"

namespace vorlan::fuzz::seeds {

void add_netcdf_seeds(SeedWriter& seeds) {
    const struct {
        int format;
        const char* suffix;
        std::vector<const char*> harnesses;
    } targets[] = {{NC_NETCDF4, "nc4", {"cfradial1_hdf5"}},
                   {0, "cdf1", {"cfradial1_classic", "cfradial1_netcdf4"}},
                   {NC_64BIT_OFFSET, "cdf2", {"cfradial1_classic", "cfradial1_netcdf4"}},
                   {NC_64BIT_DATA, "cdf5", {"cfradial1_classic", "cfradial1_netcdf4"}}};
    for (const char* file : {"example_cfradial_ppi.nc", "example_cfradial_rhi.nc"}) {
        const std::string source = std::string("cfradial1/") + file;
        seeds.add("cfradial1_hdf5", file, seeds.read(source));
        auto opened = cfradial1::NcFile::open(seeds.source(source).string());
        if (!opened) die(source + ": " + opened.error().display());
        for (const auto& target : targets) {
            const auto scratch = seeds.scratch_file("rewritten.nc");
            if (!rewrite_netcdf(opened->id(), scratch.string(), {.format = target.format, .coverage_from_variables = true}))
                die(source + ": cannot rewrite as " + target.suffix);
            const auto bytes = seeds.read_path(scratch);
            std::filesystem::remove(scratch);
            for (const char* harness : target.harnesses)
                seeds.add(harness, std::string(file) + ".with-coverage." + target.suffix, bytes);
        }
    }
}

}  // namespace vorlan::fuzz::seeds
