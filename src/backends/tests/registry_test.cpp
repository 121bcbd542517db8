/*
 * Checks the backend registry: no two backends share a name, and detection failures give a fixed
 * message naming the path, or for a buffer the number of leading bytes reported, which follows the
 * buffer length up to eight (3 gives 3, 100 gives 8, empty gives 0).
 */
#include "backends/registry.hpp"

#include <gtest/gtest.h>

#include <array>

namespace vorlan::backends {
namespace {

TEST(Registry, NamesEachBackendOnce) {
    const auto backends = all_backends();
    // Compares each unordered pair once, j starting past i.
    for (std::size_t i = 0; i < backends.size(); ++i)
        for (std::size_t j = i + 1; j < backends.size(); ++j) EXPECT_NE(backends[i]->name(), backends[j]->name());
}

TEST(Registry, UnrecognisedInputNamesPathOrPrefixLength) {
    const std::string path = "/nowhere/volume.unknown-format";
    auto by_path = auto_backend(path);
    ASSERT_FALSE(by_path.ok());
    EXPECT_EQ(by_path.error().display(), "Invalid file format: No backend found for file: " + path);

    const std::array<std::byte, 100> zeros{};
    auto three = auto_backend_for_bytes(std::span(zeros).first(3));
    ASSERT_FALSE(three.ok());
    EXPECT_EQ(three.error().text, "No backend found for in-memory buffer (first 3 bytes)");
    auto hundred = auto_backend_for_bytes(zeros);
    ASSERT_FALSE(hundred.ok());
    EXPECT_EQ(hundred.error().text, "No backend found for in-memory buffer (first 8 bytes)");
    auto empty = auto_backend_for_bytes({});
    ASSERT_FALSE(empty.ok());
    EXPECT_EQ(empty.error().text, "No backend found for in-memory buffer (first 0 bytes)");
}

}  // namespace
}  // namespace vorlan::backends
