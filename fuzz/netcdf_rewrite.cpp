/*
 * Copies an open netCDF dataset into a new file in the format the options name. It copies the
 * dimensions, then the global and per-variable attributes, then the full values of each variable,
 * and skips types the target format cannot hold. The Target guard closes the new file on every
 * early return. The rewrite returns false when any netCDF call fails or the values would pass the
 * byte budget. It can also copy time coverage held in one-dimensional char variables into global
 * text attributes.
 */
#include "netcdf_rewrite.hpp"

#include <netcdf.h>

#include <vector>

namespace vorlan::fuzz {
namespace {

bool fits_format(nc_type type, int format) {
    // Types up to NC_DOUBLE fit every format, and netCDF-4 takes all types. The 64-bit data format
    // also takes the unsigned and 64-bit integer types, but not strings or any type past
    // NC_UINT64.
    if (type <= NC_DOUBLE || format == NC_NETCDF4) return true;
    return format == NC_64BIT_DATA && type != NC_STRING && type <= NC_UINT64;
}

// Closes the target however the rewrite ends.
struct Target {
    // -1 marks that no file is open, so after a failed nc_create or an explicit close the
    // destructor has nothing to close.
    int ncid = -1;
    ~Target() {
        if (ncid >= 0) nc_close(ncid);
    }
};

bool copy_attributes(int in, int in_var, int out, int out_var, int natts, int format) {
    for (int a = 0; a < natts; ++a) {
        char name[NC_MAX_NAME + 1];
        nc_type type;
        std::size_t length;
        if (nc_inq_attname(in, in_var, a, name) != NC_NOERR || nc_inq_att(in, in_var, name, &type, &length) != NC_NOERR)
            return false;
        // Outside netCDF-4, a single string attribute is written as a text attribute instead.
        // Longer string attributes fail fits_format and are dropped.
        if (type == NC_STRING && length == 1 && format != NC_NETCDF4) {
            char* text = nullptr;
            if (nc_get_att_string(in, in_var, name, &text) != NC_NOERR) return false;
            // A null string comes out as empty text, and the library's copy is freed before the
            // write.
            const std::string value = text != nullptr ? text : "";
            nc_free_string(1, &text);
            if (nc_put_att_text(out, out_var, name, value.size(), value.data()) != NC_NOERR) return false;
        } else if (fits_format(type, format)) {
            if (nc_copy_att(in, in_var, name, out, out_var) != NC_NOERR) return false;
        }
    }
    return true;
}

bool coverage_attribute(int in, int out, const char* name) {
    int var;
    // Returns true without doing anything when the global attribute already exists or no variable
    // has that name.
    if (nc_inq_att(in, NC_GLOBAL, name, nullptr, nullptr) == NC_NOERR || nc_inq_varid(in, name, &var) != NC_NOERR)
        return true;
    nc_type type;
    int ndims;
    int dims[NC_MAX_VAR_DIMS];
    std::size_t length = 0;
    if (nc_inq_var(in, var, nullptr, &type, &ndims, dims, nullptr) != NC_NOERR) return false;
    // A variable that is not a one-dimensional char array is left alone, which is not an error.
    if (type != NC_CHAR || ndims != 1 || nc_inq_dimlen(in, dims[0], &length) != NC_NOERR) return true;
    std::string text(length, '\0');
    if (nc_get_var_text(in, var, text.data()) != NC_NOERR) return false;
    // The text is cut at the first NUL, so a padded char array holding abc followed by two NULs
    // becomes a 3-character attribute.
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    return nc_put_att_text(out, NC_GLOBAL, name, text.size(), text.data()) == NC_NOERR;
}

struct Variable {
    // For each copied variable: its id in the source and in the target, the size of one value, and
    // its full length along each dimension, which is used as the read and write count.
    int in_var, out_var;
    std::size_t value_bytes;
    std::vector<std::size_t> count;
};

}  // namespace

bool rewrite_netcdf(int in, const std::string& target, const RewriteOptions& options) {
    Target out;
    if (nc_create(target.c_str(), NC_CLOBBER | options.format, &out.ncid) != NC_NOERR) return false;
    int ndims, nvars, natts, unlimited;
    if (nc_inq(in, &ndims, &nvars, &natts, &unlimited) != NC_NOERR) return false;
    // Dimensions are defined in source id order. The variables below pass source dimension ids
    // straight to nc_def_var and also index lengths with them.
    std::vector<std::size_t> lengths(static_cast<std::size_t>(ndims));
    for (int d = 0; d < ndims; ++d) {
        char name[NC_MAX_NAME + 1];
        int id;
        if (nc_inq_dim(in, d, name, &lengths[d]) != NC_NOERR ||
            nc_def_dim(out.ncid, name, d == unlimited ? NC_UNLIMITED : lengths[d], &id) != NC_NOERR)
            return false;
    }
    if (!copy_attributes(in, NC_GLOBAL, out.ncid, NC_GLOBAL, natts, options.format)) return false;
    if (options.coverage_from_variables &&
        !(coverage_attribute(in, out.ncid, "time_coverage_start") && coverage_attribute(in, out.ncid, "time_coverage_end")))
        return false;

    std::vector<Variable> variables;
    std::size_t total_bytes = 0;
    for (int v = 0; v < nvars; ++v) {
        char name[NC_MAX_NAME + 1];
        nc_type type;
        int var_dims, var_atts;
        int dims[NC_MAX_VAR_DIMS];
        if (nc_inq_var(in, v, name, &type, &var_dims, dims, &var_atts) != NC_NOERR) return false;
        // A variable whose type the target cannot hold is skipped, together with its attributes
        // and values.
        if (!fits_format(type, options.format)) continue;
        Variable variable{v, 0, 0, {}};
        if (nc_def_var(out.ncid, name, type, var_dims, dims, &variable.out_var) != NC_NOERR ||
            !copy_attributes(in, v, out.ncid, variable.out_var, var_atts, options.format) ||
            nc_inq_type(in, type, nullptr, &variable.value_bytes) != NC_NOERR)
            return false;
        std::size_t bytes = variable.value_bytes;
        for (int d = 0; d < var_dims; ++d) {
            const std::size_t length = lengths[static_cast<std::size_t>(dims[d])];
            // The check refuses before multiplying, so the product cannot overflow. E.g. with a
            // budget of 4,000,000, 8-byte values over 1000 x 1000 reach 8000 after the first
            // dimension, and 8000 > 4000 refuses the second.
            if (length != 0 && bytes > options.max_value_bytes / length) return false;
            bytes *= length;
            variable.count.push_back(length);
        }
        total_bytes += bytes;
        // The budget covers all variables together, not each one alone.
        if (total_bytes > options.max_value_bytes) return false;
        variables.push_back(std::move(variable));
    }
    // Define mode must end before any values are written.
    if (nc_enddef(out.ncid) != NC_NOERR) return false;
    for (const Variable& variable : variables) {
        std::size_t values = 1;
        for (std::size_t n : variable.count) values *= n;
        // The spare byte keeps the buffer non-empty, so buffer.data() points at storage even when
        // a dimension has length zero.
        std::vector<unsigned char> buffer(values * variable.value_bytes + 1);
        // Starting at the origin with the full counts reads and writes each variable whole in one
        // call.
        const std::vector<std::size_t> start(variable.count.size(), 0);
        if (nc_get_vara(in, variable.in_var, start.data(), variable.count.data(), buffer.data()) != NC_NOERR ||
            nc_put_vara(out.ncid, variable.out_var, start.data(), variable.count.data(), buffer.data()) != NC_NOERR)
            return false;
    }
    // Closing explicitly lets a failed final write return false, and clearing ncid stops the guard
    // from closing the file a second time.
    const int closed = nc_close(out.ncid);
    out.ncid = -1;
    return closed == NC_NOERR;
}

}  // namespace vorlan::fuzz
