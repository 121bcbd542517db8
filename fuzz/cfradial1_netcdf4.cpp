// CfRadial1 in netCDF-4 as netCDF-C and HDF5 write it. A classic-format
// input is opened as the reader opens files, rewritten as netCDF-4 by the
// libraries, and that file is read: every dimension, attribute and value
// comes from the input, but HDF5 only ever parses structure it wrote
// itself. Corrupt HDF5 structure crashes HDF5 1.10.8 inside nc_open within
// seconds, out of our reach; fuzz_cfradial1_hdf5 feeds it raw, by hand.
#include <netcdf.h>

#include "backends/cfradial1/nc_file.hpp"
#include "cfradial1_file.hpp"
#include "fuzz_input.hpp"
#include "netcdf_rewrite.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlan;
    static const std::string classic_path = fuzz::temporary_netcdf_path();
    static const std::string netcdf4_path = fuzz::temporary_netcdf_path();
    if (!fuzz::is_classic_netcdf(data, size)) return 0;
    fuzz::write_file(classic_path, fuzz::fuzz_bytes(data, size));
    bool rewritten = false;
    {
        auto classic = cfradial1::NcFile::open(classic_path);
        if (!classic) return 0;
        rewritten = fuzz::rewrite_netcdf(classic->id(), netcdf4_path, {.format = NC_NETCDF4});
    }
    if (rewritten) fuzz::read_cfradial1_file(netcdf4_path);
    return 0;
}
