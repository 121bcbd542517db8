/*
 * Checks that file_name_of takes a path's last real component, skipping trailing separators and
 * "." and giving none for "..", a bare root or an empty path, and that extension_of reads only
 * that component.
 */
#include "util/file_name.hpp"

#include <gtest/gtest.h>

namespace vorlan {
namespace {

TEST(FileName, LastComponentIgnoringTrailingSeparatorsAndDots) {
    struct Case {
        const char* path;
        std::optional<std::string_view> name;
        std::optional<std::string_view> extension;
    } cases[] = {
        {"KTLX20130520.AR2V", "KTLX20130520.AR2V", "AR2V"},
        {"/data/x.ar2v.gz", "x.ar2v.gz", "gz"},
        {"dir/volume.raw/", "volume.raw", "raw"},
        {"dir/volume.raw//.", "volume.raw", "raw"},
        {"dir/./volume.raw/./", "volume.raw", "raw"},
        {"./volume", "volume", std::nullopt},
        {".raw", ".raw", std::nullopt},
        {"dir/.profile", ".profile", std::nullopt},
        {"..raw", "..raw", "raw"},
        {"name.", "name.", ""},
        {"a.b/c", "c", std::nullopt},
        {"..", std::nullopt, std::nullopt},
        {"dir/..", std::nullopt, std::nullopt},
        {"dir/../", std::nullopt, std::nullopt},
        {".", std::nullopt, std::nullopt},
        {"/", std::nullopt, std::nullopt},
        {"//", std::nullopt, std::nullopt},
        {"", std::nullopt, std::nullopt},
    };
    // A dot that only leads the name gives no extension (".raw", ".profile"), a trailing dot gives
    // an empty one, and a dot in a directory ("a.b/c") never counts.
    for (const auto& c : cases) {
        EXPECT_EQ(file_name_of(c.path), c.name) << c.path;
        EXPECT_EQ(extension_of(c.path), c.extension) << c.path;
    }
}

}  // namespace
}  // namespace vorlan
