// Splitting a path into its file name and extension, the rules every sniffer
// and every station-id-from-file-name lookup share.
#pragma once

#include <optional>
#include <string_view>

namespace vorlan {

// The last component of `path`, ignoring trailing '/' and "." components
// ("dir/volume.raw/" and "dir/volume.raw/." give "volume.raw"). Nothing for
// an empty path, a root, or a last component "..". Views into `path`.
std::optional<std::string_view> file_name_of(std::string_view path) noexcept;

// The text after the last '.' of the file name, which may be empty ("a." gives
// ""). Nothing when there is no file name, no '.', or the only '.' leads the
// name (".profile"). Views into `path`.
std::optional<std::string_view> extension_of(std::string_view path) noexcept;

}  // namespace vorlan
