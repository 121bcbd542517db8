// CfRadial1 files in the classic netCDF formats ("CDF" 1, 2 or 5): our
// reader plus netCDF-C's classic header and data code. Any other input is
// skipped, so HDF5 is never reached from here.
#include <cstring>

#include "cfradial1_file.hpp"
#include "fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const bool classic = size >= 4 && std::memcmp(data, "CDF", 3) == 0 && (data[3] == 1 || data[3] == 2 || data[3] == 5);
    if (classic) vorlan::fuzz::fuzz_cfradial1_file(vorlan::fuzz::fuzz_bytes(data, size));
    return 0;
}
