// The CfRadial1 backend reads paths only: inputs go through temporary files
// of the process (removed at exit) that are scanned, read, and read for
// their first sweep alone.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "backends/cfradial1/backend.hpp"
#include "invariants.hpp"

namespace vorlan::fuzz {

// A new empty file "vorlan-fuzz-XXXXXX.nc" in TMPDIR (else /tmp).
inline std::string temporary_netcdf_path() {
    static std::vector<std::string> removed_at_exit;
    const char* folder = std::getenv("TMPDIR");
    std::string path =
        std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/vorlan-fuzz-XXXXXX.nc";
    const int fd = ::mkstemps(path.data(), 3);
    if (fd < 0) fail("cannot create a temporary file");
    ::close(fd);
    if (removed_at_exit.empty())
        std::atexit([] {
            for (const std::string& p : removed_at_exit) std::remove(p.c_str());
        });
    removed_at_exit.push_back(path);
    return path;
}

inline void write_file(const std::string& path, std::span<const std::byte> bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) fail("cannot write " + path);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !written) fail("cannot write " + path);
}

inline void read_cfradial1_file(const std::string& path) {
    const cfradial1::CfRadial1Backend backend;
    auto scanned = backend.scan(path);
    if (scanned) check_metadata(*scanned);
    auto volume = backend.read(path);
    if (volume) check_volume(*volume);
    // One sweep reads even where the whole read fails for the metadata.
    auto sweep = backend.read_sweep(path, 0);
    if (sweep) check_sweep(*sweep);
}

// Whether the input starts like a classic netCDF file ("CDF" 1, 2 or 5).
inline bool is_classic_netcdf(const std::uint8_t* data, std::size_t size) {
    return size >= 4 && data[0] == 'C' && data[1] == 'D' && data[2] == 'F' &&
           (data[3] == 1 || data[3] == 2 || data[3] == 5);
}

}  // namespace vorlan::fuzz
