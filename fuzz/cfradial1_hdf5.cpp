// CfRadial1 files in netCDF-4 format as raw bytes: our reader plus netCDF-C
// and HDF5 on corrupt HDF5 structure. HDF5 1.10.8 corrupts its heap and
// leaks inside nc_open within seconds here, so this harness is run by hand
// (scripts/fuzz.sh SECONDS cfradial1_hdf5) and its findings sorted by
// their stacks; inputs without the HDF5 signature at byte 0 are skipped.
#include <cstring>

#include "cfradial1_file.hpp"
#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace vorlan::fuzz;
    static const std::string path = temporary_netcdf_path();
    static constexpr unsigned char HDF5_SIGNATURE[8] = {0x89, 'H', 'D', 'F', '\r', '\n', 0x1a, '\n'};
    if (size < sizeof HDF5_SIGNATURE || std::memcmp(data, HDF5_SIGNATURE, sizeof HDF5_SIGNATURE) != 0) return 0;
    write_file(path, fuzz_bytes(data, size));
    read_cfradial1_file(path);
    return 0;
}
