// Opening and closing netCDF files, each call under the netCDF lock.
#include "backends/cfradial1/nc_file.hpp"

#include <netcdf.h>

#include <utility>

#include "backends/cfradial1/classic_header.hpp"
#include "backends/cfradial1/netcdf_lock.hpp"
#include "util/input_file.hpp"
#include "util/utf8.hpp"

namespace vorlan::cfradial1 {

RadarError netcdf_status_error(int status) {
    const char* text = nc_strerror(status);
    return RadarError::net_cdf(utf8_lossy(text == nullptr ? "" : text));
}

Result<void> check_status(int status) {
    if (status == NC_NOERR) return Ok{};
    return netcdf_status_error(status);
}

bool is_unknown_format(const RadarError& error) {
    return error.kind == ErrorKind::NetCdf && error.text == netcdf_status_error(NC_ENOTNC).text;
}

Result<NcFile> NcFile::open(const std::string& path) {
    // The library takes a C string: a NUL inside would open another file.
    if (path.find('\0') != std::string::npos) return RadarError::net_cdf("path holds a NUL byte");
    // A FIFO or device would hang or never end inside the library, which
    // calls a directory a file of unknown format; a path that cannot be
    // opened at all is left to the library to name, unless it is a socket.
    std::uint64_t size_bytes = 0;
    if (auto input = open_for_input(path)) {
        VORLAN_TRY_ASSIGN(size, require_regular_file(input->get()));
        size_bytes = size;
        VORLAN_TRY(check_classic_header(input->get(), size_bytes));
    } else if (is_not_regular_file(input.error())) {
        return std::move(input).error();
    }
    int ncid = CLOSED;
    const int status = locked([&] { return nc_open(path.c_str(), NC_NOWRITE, &ncid); });
    if (status != NC_NOERR) return netcdf_status_error(status);
    return NcFile(ncid, size_bytes);
}

NcFile::NcFile(NcFile&& other) noexcept
    : ncid_(std::exchange(other.ncid_, CLOSED)), size_bytes_(other.size_bytes_) {}

NcFile::~NcFile() {
    if (ncid_ == CLOSED) return;
    locked([&] { return nc_close(ncid_); });
}

}  // namespace vorlan::cfradial1
