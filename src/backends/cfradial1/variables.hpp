// Finding netCDF variables and reading their values, each library call under
// the netCDF lock.
#pragma once

#include <netcdf.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "backends/cfradial1/nc_file.hpp"
#include "errors.hpp"
#include "util/charged_allocator.hpp"
#include "util/grid.hpp"
#include "util/grid_budget.hpp"

namespace vorlan::cfradial1 {

// Most values one read returns. Real CfRadial1 variables stay far below it
// (a large volume holds some tens of millions of gates); a dimension length
// beyond it comes from a broken or hostile header and would only exhaust
// memory, the storage of a netCDF-4 variable being allowed to be unwritten.
inline constexpr std::size_t MAX_READ_VALUES = MAX_HEADER_SIZED_CELLS;

struct Variable {
    int group = 0;
    int id = 0;
    nc_type type = NC_NAT;
    std::vector<int> dimensions;       // dimension ids, storage order
    std::vector<std::size_t> lengths;  // one per dimension
    std::string name;
};

// The root-group variable `name`; nothing when the file has none. Other
// library failures are NetCdf.
Result<std::optional<Variable>> find_variable(const NcFile& file, const std::string& name);

// The same, with an absent variable as MissingVariable carrying `name`.
Result<Variable> require_variable(const NcFile& file, const std::string& name);

// The id of the root-group dimension `name`; nothing when the file has none.
Result<std::optional<int>> find_dimension(const NcFile& file, const std::string& name);

// Ids of the root group's variables in the library's order, charged to
// `budget`; a failing lookup is NetCdf.
Result<ChargedVector<int>> variable_ids(const NcFile& file, GridBudget& budget);

// The name of the root-group variable `id`.
Result<std::string> variable_name(const NcFile& file, int id);

// How a charge for the values of the variable `name` read whole names it in
// a refusal ("variable time"): text that lives as long as the process, as a
// charged list keeps it.
const char* whole_variable_charge(std::string_view name) noexcept;

// The number of values `count` selects, or an error past MAX_READ_VALUES.
Result<std::size_t> bounded_value_count(const Variable& variable, std::span<const std::size_t> count);

// Reads the hyperslab start/count (stride 1, one entry per dimension) into
// `out`, converted by the library; `out` holds the product of `count`.
Result<void> read_slab(const Variable& variable, std::span<const std::size_t> start,
                       std::span<const std::size_t> count, int* out);
Result<void> read_slab(const Variable& variable, std::span<const std::size_t> start,
                       std::span<const std::size_t> count, float* out);
Result<void> read_slab(const Variable& variable, std::span<const std::size_t> start,
                       std::span<const std::size_t> count, double* out);

// Every value of the variable `name`, flattened in storage order, in a list
// charged to `budget`: the dimensions of a netCDF-4 variable whose chunks
// were never written cost the file no byte (DataConversion past the
// budget's bound, or past MAX_READ_VALUES).
Result<ChargedVector<std::int32_t>> read_i32_vector(const NcFile& file, const std::string& name, GridBudget& budget);
Result<ChargedVector<float>> read_f32_vector(const NcFile& file, const std::string& name, GridBudget& budget);
Result<ChargedVector<double>> read_f64_vector(const NcFile& file, const std::string& name, GridBudget& budget);

// Value 0 of a one-dimensional variable, or the value of one without
// dimensions (how CfRadial1 stores a fixed site). Any other rank is NetCdf.
Result<double> read_scalar_f64(const NcFile& file, const std::string& name);
Result<std::int32_t> read_scalar_i32(const NcFile& file, const std::string& name);

}  // namespace vorlan::cfradial1
