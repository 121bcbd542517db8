// Test-only: small netCDF files (netCDF-4 unless another format is asked
// for) written in code, each library call under the netCDF lock like every
// other call in the process.
#pragma once

#include <netcdf.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "backends/cfradial1/netcdf_lock.hpp"

namespace vorlan::cfradial1::testing {

// A file in the temporary folder, removed when the writer goes; `close()`
// finishes it for reading.
class NcWriter {
public:
    // `format`: NC_NETCDF4, or 0 (CDF-1), NC_64BIT_OFFSET, NC_64BIT_DATA.
    explicit NcWriter(int format = NC_NETCDF4) {
        static std::atomic<int> serial{0};
        path_ = (std::filesystem::temp_directory_path() /
                 ("vorlan_cfradial1_" + std::to_string(::getpid()) + "_" + std::to_string(serial++) + ".nc"))
                    .string();
        check(locked([&] { return nc_create(path_.c_str(), NC_CLOBBER | format, &ncid_); }));
    }
    ~NcWriter() {
        close();
        std::filesystem::remove(path_);
    }
    NcWriter(const NcWriter&) = delete;
    NcWriter& operator=(const NcWriter&) = delete;

    const std::string& path() const { return path_; }

    int dim(const std::string& name, std::size_t length) {
        int id = 0;
        check(locked([&] { return nc_def_dim(ncid_, name.c_str(), length, &id); }));
        return id;
    }
    int dim_id(const std::string& name) {
        int id = 0;
        check(locked([&] { return nc_inq_dimid(ncid_, name.c_str(), &id); }));
        return id;
    }
    int var_id(const std::string& name) {
        int id = 0;
        check(locked([&] { return nc_inq_varid(ncid_, name.c_str(), &id); }));
        return id;
    }
    int var(const std::string& name, nc_type type, std::initializer_list<int> dims) {
        const std::vector<int> ids(dims);
        int id = 0;
        check(locked([&] { return nc_def_var(ncid_, name.c_str(), type, static_cast<int>(ids.size()), ids.data(), &id); }));
        return id;
    }
    void put(int var, const std::vector<double>& values) {
        check(locked([&] { return nc_put_var_double(ncid_, var, values.data()); }));
    }
    void put(int var, const std::vector<int>& values) {
        check(locked([&] { return nc_put_var_int(ncid_, var, values.data()); }));
    }
    // The first count[0] x count[1] x ... values, as on an unlimited
    // dimension; ends define mode (a classic file needs that first).
    void put_first(int var, const std::vector<std::size_t>& count, const std::vector<double>& values) {
        end_definitions();
        const std::vector<std::size_t> start(count.size(), 0);
        check(locked([&] { return nc_put_vara_double(ncid_, var, start.data(), count.data(), values.data()); }));
    }
    // Ends define mode, as a classic file needs before its values are put.
    void end_definitions() {
        const int ended = locked([&] { return nc_enddef(ncid_); });
        if (ended != NC_ENOTINDEFINE) check(ended);
    }
    void put_text(int var, const std::string& bytes) {
        check(locked([&] { return nc_put_var_text(ncid_, var, bytes.data()); }));
    }
    void put_strings(int var, std::vector<const char*> values) {
        check(locked([&] { return nc_put_var_string(ncid_, var, values.data()); }));
    }
    // The first values.size() entries of a one-dimensional string variable.
    void put_first_strings(int var, std::vector<const char*> values) {
        const std::size_t start = 0, count = values.size();
        check(locked([&] { return nc_put_vara_string(ncid_, var, &start, &count, values.data()); }));
    }
    void att_text(int var, const std::string& name, const std::string& bytes) {
        check(locked([&] { return nc_put_att_text(ncid_, var, name.c_str(), bytes.size(), bytes.data()); }));
    }
    void att_ubytes(int var, const std::string& name, const std::vector<unsigned char>& bytes) {
        check(locked([&] { return nc_put_att_uchar(ncid_, var, name.c_str(), NC_UBYTE, bytes.size(), bytes.data()); }));
    }
    void att_string(int var, const std::string& name, const char* value) {
        check(locked([&] { return nc_put_att_string(ncid_, var, name.c_str(), 1, &value); }));
    }
    void att_float(int var, const std::string& name, float value) {
        check(locked([&] { return nc_put_att_float(ncid_, var, name.c_str(), NC_FLOAT, 1, &value); }));
    }
    void att_double(int var, const std::string& name, double value) {
        check(locked([&] { return nc_put_att_double(ncid_, var, name.c_str(), NC_DOUBLE, 1, &value); }));
    }
    void att_short(int var, const std::string& name, short value) {
        check(locked([&] { return nc_put_att_short(ncid_, var, name.c_str(), NC_SHORT, 1, &value); }));
    }
    // `count` values of `type` from `values`.
    void att(int var, const std::string& name, nc_type type, std::size_t count, const void* values) {
        check(locked([&] { return nc_put_att(ncid_, var, name.c_str(), type, count, values); }));
    }
    void close() {
        if (ncid_ < 0) return;
        check(locked([&] { return nc_close(ncid_); }));
        ncid_ = -1;
    }

private:
    static void check(int status) { ASSERT_EQ(status, NC_NOERR) << nc_strerror(status); }

    std::string path_;
    int ncid_ = -1;
};

}  // namespace vorlan::cfradial1::testing
