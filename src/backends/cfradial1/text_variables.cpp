// Reading texts out of character and string variables.
#include "backends/cfradial1/text_variables.hpp"

#include <algorithm>
#include <array>
#include <vector>

#include "backends/cfradial1/netcdf_lock.hpp"
#include "util/utf8.hpp"

namespace vorlan::cfradial1 {

std::string_view fixed_width_view(std::string_view bytes) {
    bytes = bytes.substr(0, bytes.find('\0'));
    const std::size_t last = bytes.find_last_not_of(' ');
    return last == std::string_view::npos ? std::string_view() : bytes.substr(0, last + 1);
}

std::string fixed_width_text(std::string_view bytes) { return utf8_lossy(fixed_width_view(bytes)); }

Result<std::optional<ChargedVector<char>>> read_all_chars(const Variable& variable, GridBudget& budget) {
    using Bytes = std::optional<ChargedVector<char>>;
    VORLAN_TRY_ASSIGN(total, bounded_value_count(variable, variable.lengths));
    auto bytes = charged_vector<char>(budget, whole_variable_charge(variable.name));
    bytes.resize(total);
    if (bytes.empty()) return Bytes(std::move(bytes));
    // A variable without dimensions still gets valid (unused) arrays.
    const std::size_t rank = std::max<std::size_t>(variable.lengths.size(), 1);
    const std::vector<std::size_t> start(rank, 0);
    std::vector<std::size_t> count(variable.lengths);
    count.resize(rank, 1);
    const std::vector<std::ptrdiff_t> stride(rank, 1);
    if (locked([&] {
            return nc_get_vars_text(variable.group, variable.id, start.data(), count.data(), stride.data(),
                                    bytes.data());
        }) != NC_NOERR)
        return Bytes{};
    return Bytes(std::move(bytes));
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
    std::string text = value == nullptr ? std::string() : utf8_lossy(value);
    if (locked([&] { return nc_free_string(1, &value); }) != NC_NOERR) return std::nullopt;
    return text;
}

}  // namespace vorlan::cfradial1
