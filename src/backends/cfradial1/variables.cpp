// Variable lookup and hyperslab reads.
#include "backends/cfradial1/variables.hpp"

#include <array>

#include "backends/cfradial1/netcdf_lock.hpp"

namespace vorlan::cfradial1 {
namespace {

// Each overload picks the typed library read from the output pointer's type, so the library
// converts the stored type to int, float or double.
int get_vars(int group, int id, const std::size_t* start, const std::size_t* count, const std::ptrdiff_t* stride,
             int* out) {
    return nc_get_vars_int(group, id, start, count, stride, out);
}
int get_vars(int group, int id, const std::size_t* start, const std::size_t* count, const std::ptrdiff_t* stride,
             float* out) {
    return nc_get_vars_float(group, id, start, count, stride, out);
}
int get_vars(int group, int id, const std::size_t* start, const std::size_t* count, const std::ptrdiff_t* stride,
             double* out) {
    return nc_get_vars_double(group, id, start, count, stride, out);
}

template <class T>
Result<void> read_slab_as(const Variable& variable, std::span<const std::size_t> start,
                          std::span<const std::size_t> count, T* out) {
    // start and count must each have one entry per dimension. A mismatch is a NetCdf error and the
    // library is not called.
    if (start.size() != variable.lengths.size() || count.size() != variable.lengths.size())
        return RadarError::net_cdf("selection of " + std::to_string(count.size()) + " dimensions for variable " +
                                   variable.name + " of " + std::to_string(variable.lengths.size()));
    // A variable without dimensions still gets valid (unused) arrays.
    const std::size_t rank = variable.lengths.size();
    // The spans are copied into vectors, which gives the library contiguous arrays. For rank 0 it
    // receives pointers to the local zero and one instead of empty vectors' data.
    const std::vector<std::size_t> starts(start.begin(), start.end()), counts(count.begin(), count.end());
    const std::vector<std::ptrdiff_t> strides(rank, 1);
    const std::size_t zero = 0;
    const std::ptrdiff_t one = 1;
    const std::size_t* start_at = rank == 0 ? &zero : starts.data();
    const std::size_t* count_at = rank == 0 ? &zero : counts.data();
    const std::ptrdiff_t* stride_at = rank == 0 ? &one : strides.data();
    // The read runs under the netCDF lock, and check_status turns a nonzero status into an error.
    return check_status(
        locked([&] { return get_vars(variable.group, variable.id, start_at, count_at, stride_at, out); }));
}

// Every variable the reader reads whole.
constexpr const char* WHOLE_VARIABLE_CHARGES[] = {
    "variable sweep_start_ray_index", "variable sweep_end_ray_index", "variable sweep_number",
    "variable fixed_angle",           "variable sweep_mode",          "variable time",
    "variable range",                 "variable azimuth",             "variable elevation",
    "variable ray_start_index",       "variable ray_n_gates",         "variable time_coverage_start",
    "variable time_coverage_end",
};
// The prefix length is skipped when a table entry is compared with a variable name: "variable
// time" matches the name "time".
constexpr std::string_view CHARGE_PREFIX = "variable ";

template <class T>
Result<ChargedVector<T>> read_whole(const NcFile& file, const std::string& name, GridBudget& budget) {
    VORLAN_TRY_ASSIGN(variable, require_variable(file, name));
    // For example, time over 20 rays gives a total of 20 doubles. A product past MAX_READ_VALUES
    // fails before the list is sized.
    VORLAN_TRY_ASSIGN(total, bounded_value_count(variable, variable.lengths));
    auto values = charged_vector<T>(budget, whole_variable_charge(name));
    values.resize(total);
    // An empty variable returns an empty list without a library read.
    if (total == 0) return values;
    const std::vector<std::size_t> start(variable.lengths.size(), 0);
    VORLAN_TRY(read_slab_as(variable, start, variable.lengths, values.data()));
    return values;
}

template <class T>
Result<T> read_first(const NcFile& file, const std::string& name) {
    // A missing variable fails here with MissingVariable.
    VORLAN_TRY_ASSIGN(variable, require_variable(file, name));
    T value{};
    // A variable without dimensions reads its single value with empty start and count.
    if (variable.lengths.empty()) {
        VORLAN_TRY(read_slab_as<T>(variable, {}, {}, &value));
        return value;
    }
    // Otherwise element 0 of the first dimension is read with one-entry start and count. A
    // variable of rank 2 or more fails the rank check in read_slab_as with a NetCdf error.
    const std::array<std::size_t, 1> start{0};
    const std::array<std::size_t, 1> count{1};
    VORLAN_TRY(read_slab_as<T>(variable, start, count, &value));
    return value;
}

}  // namespace

Result<std::optional<Variable>> find_variable(const NcFile& file, const std::string& name) {
    Variable variable;
    variable.group = file.id();
    variable.name = name;
    // Only the file's root group, file.id(), is searched. NC_ENOTVAR means absent, while every
    // other nonzero status fails.
    int status = locked([&] { return nc_inq_varid(variable.group, name.c_str(), &variable.id); });
    if (status == NC_ENOTVAR) return std::optional<Variable>{};
    VORLAN_TRY(check_status(status));
    VORLAN_TRY(check_status(locked([&] { return nc_inq_vartype(variable.group, variable.id, &variable.type); })));
    int rank = 0;
    VORLAN_TRY(check_status(locked([&] { return nc_inq_varndims(variable.group, variable.id, &rank); })));
    // The rank is checked before it sizes the dimension list, so a negative or oversized value
    // cannot reach resize.
    if (rank < 0 || rank > NC_MAX_VAR_DIMS) return RadarError::net_cdf("variable " + name + " has rank " + std::to_string(rank));
    variable.dimensions.resize(static_cast<std::size_t>(rank));
    VORLAN_TRY(check_status(
        locked([&] { return nc_inq_vardimid(variable.group, variable.id, variable.dimensions.data()); })));
    // Lengths are collected in the variable's dimension order, which is the order read_slab_as
    // expects for start and count.
    for (int dimension : variable.dimensions) {
        std::size_t length = 0;
        VORLAN_TRY(check_status(locked([&] { return nc_inq_dimlen(variable.group, dimension, &length); })));
        variable.lengths.push_back(length);
    }
    return std::optional<Variable>(std::move(variable));
}

Result<Variable> require_variable(const NcFile& file, const std::string& name) {
    VORLAN_TRY_ASSIGN(found, find_variable(file, name));
    if (!found) return RadarError::missing_variable(name);
    return std::move(*found);
}

// NC_EBADDIM means there is no dimension of that name, and gives an empty result rather than an
// error.
Result<std::optional<int>> find_dimension(const NcFile& file, const std::string& name) {
    int id = 0;
    const int status = locked([&] { return nc_inq_dimid(file.id(), name.c_str(), &id); });
    if (status == NC_EBADDIM) return std::optional<int>{};
    VORLAN_TRY(check_status(status));
    return std::optional<int>(id);
}

// The first call only counts the variables, and the second fills the ids. A negative count is
// treated as zero, and with no variables the second call is skipped.
Result<ChargedVector<int>> variable_ids(const NcFile& file, GridBudget& budget) {
    int count = 0;
    VORLAN_TRY(check_status(locked([&] { return nc_inq_varids(file.id(), &count, nullptr); })));
    auto ids = charged_vector<int>(budget, "variable ids");
    ids.resize(static_cast<std::size_t>(count < 0 ? 0 : count));
    if (!ids.empty()) VORLAN_TRY(check_status(locked([&] { return nc_inq_varids(file.id(), &count, ids.data()); })));
    return ids;
}

Result<std::string> variable_name(const NcFile& file, int id) {
    // The zero-filled buffer of NC_MAX_NAME + 1 bytes holds the longest name plus its terminating
    // zero.
    std::array<char, NC_MAX_NAME + 1> name{};
    VORLAN_TRY(check_status(locked([&] { return nc_inq_varname(file.id(), id, name.data()); })));
    return std::string(name.data());
}

// This returns a string literal, so the pointer outlives the call. "time" gives "variable time",
// and a name not in the table, such as "DBZ", gives "variable read whole".
const char* whole_variable_charge(std::string_view name) noexcept {
    for (const char* charge : WHOLE_VARIABLE_CHARGES)
        if (std::string_view(charge).substr(CHARGE_PREFIX.size()) == name) return charge;
    return "variable read whole";
}

Result<std::size_t> bounded_value_count(const Variable& variable, std::span<const std::size_t> count) {
    std::size_t total = 1;
    for (std::size_t length : count) {
        // Dividing before multiplying keeps the product from overflowing. A zero length skips the
        // check and makes the total 0, and an empty count gives 1.
        if (length != 0 && total > MAX_READ_VALUES / length)
            return RadarError::data_conversion("variable " + variable.name + " selects more than " +
                                               std::to_string(MAX_READ_VALUES) + " values");
        total *= length;
    }
    return total;
}

// The public overloads forward to the one template, which keeps the rank check and lock in one
// place.
Result<void> read_slab(const Variable& variable, std::span<const std::size_t> start,
                       std::span<const std::size_t> count, int* out) {
    return read_slab_as(variable, start, count, out);
}
Result<void> read_slab(const Variable& variable, std::span<const std::size_t> start,
                       std::span<const std::size_t> count, float* out) {
    return read_slab_as(variable, start, count, out);
}
Result<void> read_slab(const Variable& variable, std::span<const std::size_t> start,
                       std::span<const std::size_t> count, double* out) {
    return read_slab_as(variable, start, count, out);
}

// The vector readers differ only in element type. Each reads the whole variable into a list
// charged to `budget` under its whole-variable charge name.
Result<ChargedVector<std::int32_t>> read_i32_vector(const NcFile& file, const std::string& name, GridBudget& budget) {
    return read_whole<int>(file, name, budget);
}
Result<ChargedVector<float>> read_f32_vector(const NcFile& file, const std::string& name, GridBudget& budget) {
    return read_whole<float>(file, name, budget);
}
Result<ChargedVector<double>> read_f64_vector(const NcFile& file, const std::string& name, GridBudget& budget) {
    return read_whole<double>(file, name, budget);
}

// The scalar readers take the single value of a variable without dimensions or element 0 of a
// one-dimensional one, charging no budget.
Result<double> read_scalar_f64(const NcFile& file, const std::string& name) { return read_first<double>(file, name); }
Result<std::int32_t> read_scalar_i32(const NcFile& file, const std::string& name) {
    return read_first<int>(file, name);
}

}  // namespace vorlan::cfradial1
