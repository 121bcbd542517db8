/*
 * Finds a path's last real component by scanning back from the end, skipping trailing slashes and
 * "." components, and takes the extension after that name's last dot.
 */
#include "file_name.hpp"

namespace vorlan {

std::optional<std::string_view> file_name_of(std::string_view path) noexcept {
    std::size_t end = path.size();
    while (true) {
        while (end > 0 && path[end - 1] == '/') --end;
        if (end == 0) return std::nullopt;
        const std::size_t slash = path.rfind('/', end - 1);
        const std::size_t start = slash == std::string_view::npos ? 0 : slash + 1;
        const std::string_view component = path.substr(start, end - start);
        if (component == "..") return std::nullopt;
        if (component != ".") return component;
        // A "." component is dropped and the search goes on before it.
        end = start;
    }
}

std::optional<std::string_view> extension_of(std::string_view path) noexcept {
    const auto name = file_name_of(path);
    if (!name) return std::nullopt;
    const std::size_t dot = name->rfind('.');
    if (dot == std::string_view::npos || dot == 0) return std::nullopt;
    return name->substr(dot + 1);
}

}  // namespace vorlan
