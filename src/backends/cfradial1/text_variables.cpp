// Reading texts out of character and string variables.
#include "backends/cfradial1/text_variables.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "backends/cfradial1/netcdf_lock.hpp"
#include "util/utf8.hpp"

namespace vorlan::cfradial1 {
namespace {

// What the fill values of one read of string entries may take together.
constexpr std::size_t FILL_BYTES_PER_READ = std::size_t{64} << 10;
// This also sizes the pointer array in read_string_entries. A 6-byte fill gives 65536 / 7 = 9362
// entries, clamped to 1024; a 100-byte fill gives 65536 / 101 = 648.
constexpr std::size_t MOST_ENTRIES_PER_READ = 1024;

// The length of a string variable's own fill value ("" when it states
// none); nothing when it cannot be told.
std::optional<std::size_t> string_fill_length(const Variable& variable) {
    nc_type type = NC_NAT;
    std::size_t count = 0;
    const int status = locked([&] { return nc_inq_att(variable.group, variable.id, "_FillValue", &type, &count); });
    // A missing _FillValue counts as an empty fill of length 0. Any other failure, a non-string
    // type or more than one value means the length cannot be told.
    if (status == NC_ENOTATT) return std::size_t{0};
    if (status != NC_NOERR || type != NC_STRING || count != 1) return std::nullopt;
    char* fill = nullptr;
    if (locked([&] { return nc_get_att_string(variable.group, variable.id, "_FillValue", &fill); }) != NC_NOERR)
        return std::nullopt;
    // A null fill pointer is taken as length 0. The library's copy is released before returning,
    // and a failure to release it is not reported.
    const std::size_t length = fill == nullptr ? 0 : std::strlen(fill);
    locked([&] { return nc_free_string(1, &fill); });
    return length;
}

}  // namespace

std::string_view fixed_width_view(std::string_view bytes) {
    // The text is cut at the first zero byte, then its trailing blanks are cut, while leading
    // blanks stay. "sur\0\0\0\0\0" gives "sur", "rhi     " gives "rhi", and all blanks give an
    // empty view.
    bytes = bytes.substr(0, bytes.find('\0'));
    const std::size_t last = bytes.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string_view() : bytes.substr(0, last + 1);
}

std::string fixed_width_text(std::string_view bytes) { return utf8_lossy(fixed_width_view(bytes)); }

Result<ChargedVector<char>> read_all_chars(const Variable& variable, GridBudget& budget) {
    // The product of the lengths is checked against MAX_READ_VALUES before any memory is sized.
    // For a variable without dimensions it is 1, the empty product.
    VORLAN_TRY_ASSIGN(total, bounded_value_count(variable, variable.lengths));
    auto bytes = charged_vector<char>(budget, whole_variable_charge(variable.name));
    bytes.resize(total);
    // A zero-length dimension leaves nothing to read, so the library is not called.
    if (bytes.empty()) return bytes;
    // A variable without dimensions still gets valid (unused) arrays.
    const std::size_t rank = std::max<std::size_t>(variable.lengths.size(), 1);
    const std::vector<std::size_t> start(rank, 0);
    std::vector<std::size_t> count(variable.lengths);
    count.resize(rank, 1);
    const std::vector<std::ptrdiff_t> stride(rank, 1);
    // A failed read returns an empty list rather than an error, so callers see the same result as
    // for a variable with no bytes.
    if (locked([&] {
            return nc_get_vars_text(variable.group, variable.id, start.data(), count.data(), stride.data(),
                                    bytes.data());
        }) != NC_NOERR)
        bytes.clear();
    return bytes;
}

std::size_t string_entries_per_read(const Variable& variable) {
    const std::optional<std::size_t> fill = string_fill_length(variable);
    if (!fill) return 1;
    // When the fill length cannot be told, each read takes a single entry.
    return std::clamp<std::size_t>(FILL_BYTES_PER_READ / (*fill + 1), 1, MOST_ENTRIES_PER_READ);
}

bool read_string_entries(const Variable& variable, std::size_t first, std::size_t count,
                         const std::function<void(std::string_view)>& take) {
    std::array<char*, MOST_ENTRIES_PER_READ> values{};
    // A larger count is cut to 1024, so only the first 1024 entries are read and handed to `take`.
    count = std::min(count, values.size());
    const std::array<std::size_t, 1> start{first};
    const std::array<std::size_t, 1> counts{count};
    const std::array<std::ptrdiff_t, 1> stride{1};
    if (locked([&] {
            return nc_get_vars_string(variable.group, variable.id, start.data(), counts.data(), stride.data(),
                                      values.data());
        }) != NC_NOERR)
        return false;
    // Null entries are handed as empty views. Each view points into the library's copy and is
    // valid only during its `take` call.
    for (std::size_t k = 0; k < count; ++k) take(values[k] == nullptr ? std::string_view() : std::string_view(values[k]));
    // All entries are handed before the copies are released. A failing release is ignored and the
    // call still returns true.
    locked([&] { return nc_free_string(count, values.data()); });
    return true;
}

std::optional<std::string> read_string_entry(const Variable& variable, std::size_t j) {
    const std::array<std::size_t, 1> start{j};
    const std::array<std::size_t, 1> count{1};
    const std::array<std::ptrdiff_t, 1> stride{1};
    char* value = nullptr;
    if (locked([&] {
            return nc_get_vars_string(variable.group, variable.id, start.data(), count.data(), stride.data(), &value);
        }) != NC_NOERR)
        return std::nullopt;
    // The text is converted into an owned string before the library's copy is released, so it
    // outlives that release.
    std::string text = value == nullptr ? std::string() : utf8_lossy(value);
    // A failing release turns the whole read into nothing, even though the text was already read.
    if (locked([&] { return nc_free_string(1, &value); }) != NC_NOERR) return std::nullopt;
    return text;
}

}  // namespace vorlan::cfradial1
