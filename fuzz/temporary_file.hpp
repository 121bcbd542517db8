// Harnesses that read paths write their input to temporary files of the
// process, removed at exit.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "invariants.hpp"

namespace vorlan::fuzz {

// A new empty file "vorlan-fuzz-XXXXXX<suffix>" in TMPDIR (else /tmp).
inline std::string temporary_path(const std::string& suffix) {
    static std::vector<std::string> removed_at_exit;
    const char* folder = std::getenv("TMPDIR");
    std::string path =
        std::string(folder != nullptr && *folder != '\0' ? folder : "/tmp") + "/vorlan-fuzz-XXXXXX" + suffix;
    const int fd = ::mkstemps(path.data(), static_cast<int>(suffix.size()));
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

}  // namespace vorlan::fuzz
