// CfRadial1 seeds: the small netCDF-4 files as they are, and rewritten with
// global time_coverage_start/end attributes taken from their variables of
// those names (so that whole reads get past the metadata), as netCDF-4 and,
// since the test data hold no classic CfRadial1 file, as CDF-1, CDF-2 and
// CDF-5. There, string attributes of one value become char attributes and
// variables of a type the format lacks are left out.
#include <netcdf.h>

#include <vector>

#include "seeds.hpp"

namespace vorlan::fuzz::seeds {
namespace {

void check(int status, const std::string& what) {
    if (status != NC_NOERR) die(what + ": " + nc_strerror(status));
}

bool fits_format(nc_type type, int format) {
    if (type <= NC_DOUBLE || format == NC_NETCDF4) return true;
    return format == NC_64BIT_DATA && type != NC_STRING && type <= NC_UINT64;
}

// The global attribute `name` from the char variable of that name, when
// only the variable exists.
void coverage_attribute(int in, int out, const char* name) {
    int var;
    if (nc_inq_att(in, NC_GLOBAL, name, nullptr, nullptr) == NC_NOERR || nc_inq_varid(in, name, &var) != NC_NOERR)
        return;
    nc_type type;
    int ndims;
    int dims[NC_MAX_VAR_DIMS];
    check(nc_inq_var(in, var, nullptr, &type, &ndims, dims, nullptr), name);
    if (type != NC_CHAR || ndims != 1) return;
    std::size_t length;
    check(nc_inq_dimlen(in, dims[0], &length), name);
    std::string text(length, '\0');
    check(nc_get_var_text(in, var, text.data()), name);
    text.resize(text.find('\0') == std::string::npos ? text.size() : text.find('\0'));
    check(nc_put_att_text(out, NC_GLOBAL, name, text.size(), text.data()), name);
}

void copy_attributes(int in, int in_var, int out, int out_var, int natts, int format) {
    for (int a = 0; a < natts; ++a) {
        char name[NC_MAX_NAME + 1];
        check(nc_inq_attname(in, in_var, a, name), "attribute name");
        nc_type type;
        std::size_t length;
        check(nc_inq_att(in, in_var, name, &type, &length), name);
        if (type == NC_STRING && length == 1 && format != NC_NETCDF4) {
            char* text = nullptr;
            check(nc_get_att_string(in, in_var, name, &text), name);
            const std::string value = text != nullptr ? text : "";
            nc_free_string(1, &text);
            check(nc_put_att_text(out, out_var, name, value.size(), value.data()), name);
        } else if (fits_format(type, format)) {
            check(nc_copy_att(in, in_var, name, out, out_var), name);
        }
    }
}

void rewrite(const std::filesystem::path& source, const std::filesystem::path& target, int format) {
    int in, out;
    check(nc_open(source.c_str(), NC_NOWRITE, &in), source.string());
    check(nc_create(target.c_str(), NC_CLOBBER | format, &out), target.string());
    int ndims, nvars, natts, unlimited;
    check(nc_inq(in, &ndims, &nvars, &natts, &unlimited), "inquire");
    std::vector<std::size_t> lengths(ndims);
    for (int d = 0; d < ndims; ++d) {
        char name[NC_MAX_NAME + 1];
        check(nc_inq_dim(in, d, name, &lengths[d]), "dimension");
        int id;
        check(nc_def_dim(out, name, d == unlimited ? NC_UNLIMITED : lengths[d], &id), name);
    }
    copy_attributes(in, NC_GLOBAL, out, NC_GLOBAL, natts, format);
    coverage_attribute(in, out, "time_coverage_start");
    coverage_attribute(in, out, "time_coverage_end");
    struct Copied {
        int in_var, out_var;
        std::size_t value_bytes;
        std::vector<std::size_t> count;
    };
    std::vector<Copied> copied;
    for (int v = 0; v < nvars; ++v) {
        char name[NC_MAX_NAME + 1];
        nc_type type;
        int var_dims, var_atts;
        int dims[NC_MAX_VAR_DIMS];
        check(nc_inq_var(in, v, name, &type, &var_dims, dims, &var_atts), "variable");
        if (!fits_format(type, format)) continue;
        Copied c{v, 0, 0, {}};
        check(nc_def_var(out, name, type, var_dims, dims, &c.out_var), name);
        copy_attributes(in, v, out, c.out_var, var_atts, format);
        check(nc_inq_type(in, type, nullptr, &c.value_bytes), name);
        for (int d = 0; d < var_dims; ++d) c.count.push_back(lengths[dims[d]]);
        copied.push_back(std::move(c));
    }
    check(nc_enddef(out), "end of definitions");
    for (const Copied& c : copied) {
        std::size_t values = 1;
        for (std::size_t n : c.count) values *= n;
        std::vector<unsigned char> buffer(values * c.value_bytes + 1);
        const std::vector<std::size_t> start(c.count.size(), 0);
        check(nc_get_vara(in, c.in_var, start.data(), c.count.data(), buffer.data()), "read");
        check(nc_put_vara(out, c.out_var, start.data(), c.count.data(), buffer.data()), "write");
    }
    check(nc_close(out), "close");
    check(nc_close(in), "close");
}

}  // namespace

void add_netcdf_seeds(SeedWriter& seeds) {
    const struct {
        const char* harness;
        int format;
        const char* suffix;
    } targets[] = {{"cfradial1_netcdf4", NC_NETCDF4, "nc4"},
                   {"cfradial1_classic", 0, "cdf1"},
                   {"cfradial1_classic", NC_64BIT_OFFSET, "cdf2"},
                   {"cfradial1_classic", NC_64BIT_DATA, "cdf5"}};
    for (const char* file : {"example_cfradial_ppi.nc", "example_cfradial_rhi.nc"}) {
        const std::string source = std::string("cfradial1/") + file;
        seeds.add("cfradial1_netcdf4", file, seeds.read(source));
        for (const auto& target : targets) {
            const auto scratch = seeds.scratch_file("rewritten.nc");
            rewrite(seeds.source(source), scratch, target.format);
            const auto bytes = seeds.read_path(scratch);
            std::filesystem::remove(scratch);
            seeds.add(target.harness, std::string(file) + ".with-coverage." + target.suffix, bytes);
        }
    }
}

}  // namespace vorlan::fuzz::seeds
