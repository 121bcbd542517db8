// The CfRadial1 backend reads paths only: each input is written to one
// temporary file of the process (removed at exit), then scanned, read, and
// its first sweep read alone.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>

#include "backends/cfradial1/backend.hpp"
#include "invariants.hpp"

namespace vorlan::fuzz {

inline const std::string& temporary_netcdf_path() {
    static const std::string path = [] {
        const char* folder = std::getenv("TMPDIR");
        std::string pattern = std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") +
                              "/vorlan-fuzz-XXXXXX.nc";
        const int fd = ::mkstemps(pattern.data(), 3);
        if (fd < 0) fail("cannot create a temporary file");
        ::close(fd);
        static std::string removed_at_exit;
        removed_at_exit = pattern;
        std::atexit([] { std::remove(removed_at_exit.c_str()); });
        return pattern;
    }();
    return path;
}

inline void fuzz_cfradial1_file(std::span<const std::byte> bytes) {
    const std::string& path = temporary_netcdf_path();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) fail("cannot write " + path);
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (std::fclose(file) != 0 || !written) fail("cannot write " + path);

    const cfradial1::CfRadial1Backend backend;
    auto scanned = backend.scan(path);
    if (scanned) check_metadata(*scanned);
    auto volume = backend.read(path);
    if (volume) check_volume(*volume);
    // Reads one sweep even where the whole read fails for the metadata.
    auto sweep = backend.read_sweep(path, 0);
    if (sweep) check_sweep(*sweep);
}

}  // namespace vorlan::fuzz
