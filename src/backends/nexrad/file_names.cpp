// Archive and chunk file-name patterns. Every accepted byte is ASCII, so a
// name that matches is valid UTF-8 by construction.
#include "backends/nexrad/file_names.hpp"

#include <cstddef>

#include "util/file_name.hpp"

namespace vorlan::nexrad {
namespace {

bool all_digits(std::string_view text) {
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return !text.empty();
}

bool all_upper_letters(std::string_view text) {
    for (char c : text)
        if (c < 'A' || c > 'Z') return false;
    return !text.empty();
}

// SSSS YYYYMMDD _ HHMMSS [_ V nn]
bool is_archive_name(std::string_view name) {
    if (name.size() != 19 && name.size() != 23) return false;
    if (!all_upper_letters(name.substr(0, 4)) || !all_digits(name.substr(4, 8)) || name[12] != '_' ||
        !all_digits(name.substr(13, 6)))
        return false;
    return name.size() == 19 || (name[19] == '_' && name[20] == 'V' && all_digits(name.substr(21, 2)));
}

// YYYYMMDD - HHMMSS - NNN - {S,I,E}
bool is_chunk_name(std::string_view name) {
    if (name.size() != 21) return false;
    const char kind = name[20];
    return all_digits(name.substr(0, 8)) && name[8] == '-' && all_digits(name.substr(9, 6)) && name[15] == '-' &&
           all_digits(name.substr(16, 3)) && name[19] == '-' && (kind == 'S' || kind == 'I' || kind == 'E');
}

}  // namespace

std::optional<std::string> station_from_file_name(std::string_view path) {
    const auto name = file_name_of(path);
    if (!name || !is_archive_name(*name)) return std::nullopt;
    return std::string(name->substr(0, 4));
}

bool is_level2_file_name(std::string_view path) {
    if (station_from_file_name(path)) return true;
    const auto name = file_name_of(path);
    return name && is_chunk_name(*name);
}

}  // namespace vorlan::nexrad
