// An open netCDF file and the conversion of library statuses into errors.
#pragma once

#include <cstdint>
#include <string>

#include "errors.hpp"

namespace vorlan::cfradial1 {

// A NetCdf error for a failed library status: "NetCDF error: " plus the
// library's own text for it. Takes no lock (nc_strerror needs none).
RadarError netcdf_status_error(int status);

// Nothing for status 0, else `netcdf_status_error(status)`.
Result<void> check_status(int status);

// True for the library's refusal of a file in none of its formats, the
// error of an open that never got past the file's first bytes.
bool is_unknown_format(const RadarError& error);

// A file opened read-only, closed (status ignored) when the object goes.
class NcFile {
public:
    // Opens `path` read-only; a library failure is NetCdf. A directory is
    // refused first with Io "Is a directory (os error 21)", a FIFO, device or
    // socket with Io "not a regular file (...)".
    static Result<NcFile> open(const std::string& path);

    NcFile(NcFile&& other) noexcept;
    NcFile& operator=(NcFile&&) = delete;
    NcFile(const NcFile&) = delete;
    NcFile& operator=(const NcFile&) = delete;
    ~NcFile();

    int id() const noexcept { return ncid_; }
    // The file's size when it was opened (0 if it could not be told).
    std::uint64_t size_bytes() const noexcept { return size_bytes_; }

private:
    NcFile(int ncid, std::uint64_t size_bytes) noexcept : ncid_(ncid), size_bytes_(size_bytes) {}
    static constexpr int CLOSED = -1;
    int ncid_ = CLOSED;
    std::uint64_t size_bytes_ = 0;
};

}  // namespace vorlan::cfradial1
