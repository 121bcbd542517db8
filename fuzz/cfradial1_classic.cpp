// CfRadial1 files in the classic netCDF formats: our reader plus netCDF-C's
// classic header and data code. Other inputs are skipped, so HDF5 is never
// reached from here.
#include "cfradial1_file.hpp"
#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlan::fuzz;
    static const std::string path = temporary_netcdf_path();
    if (!is_classic_netcdf(data, size)) return 0;
    write_file(path, fuzz_bytes(data, size));
    read_cfradial1_file(path);
    return 0;
}
