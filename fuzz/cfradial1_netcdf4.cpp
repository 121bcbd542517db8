// CfRadial1 files in netCDF-4 (HDF5) format: our reader plus netCDF-C and
// HDF5. Inputs without the HDF5 signature at byte 0 are skipped.
#include <cstring>

#include "cfradial1_file.hpp"
#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static constexpr unsigned char HDF5_SIGNATURE[8] = {0x89, 'H', 'D', 'F', '\r', '\n', 0x1a, '\n'};
    if (size >= sizeof HDF5_SIGNATURE && std::memcmp(data, HDF5_SIGNATURE, sizeof HDF5_SIGNATURE) == 0)
        vorlan::fuzz::fuzz_cfradial1_file(vorlan::fuzz::fuzz_bytes(data, size));
    return 0;
}
