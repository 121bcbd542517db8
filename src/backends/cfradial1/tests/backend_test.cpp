// Backend operations on names, head bytes and in-memory input.
#include <gtest/gtest.h>

#include "backends/cfradial1/backend.hpp"
#include "backends/registry.hpp"
#include "testing/bytes.hpp"

namespace vorlan::cfradial1 {
namespace {

using vorlan::testing::bytes_of;

// Each path counts by its final extension alone: ".nc", ".nc4" and ".netcdf" pass, even with a
// trailing slash. Upper case, a bare ".nc" with no stem, a further suffix such as ".gz", ".." and
// the empty path all fail.
TEST(CfRadial1Backend, SniffLooksAtTheExactExtensionOnly) {
    const CfRadial1Backend backend;
    const std::pair<const char*, bool> cases[] = {
        {"/nowhere/volume.nc", true},  {"volume.nc4", true}, {"dir/volume.netcdf", true},
        {"dir/volume.nc/", true},      {"volume.NC", false}, {".nc", false},
        {"volume", false},             {"volume.nc.gz", false}, {"..", false}, {"", false},
    };
    for (const auto& [path, yes] : cases) EXPECT_EQ(backend.sniff(path), yes) << path;
}

// The eight-byte HDF5 signature counts only when whole. "CDF" counts only with version byte 1 or
// 2, so a version 5 head is not claimed. Three bytes or none fail.
TEST(CfRadial1Backend, SniffBytesKnowsHdf5AndClassicNetCdf) {
    const CfRadial1Backend backend;
    using namespace std::string_view_literals;
    const std::pair<std::string_view, bool> cases[] = {
        {"\x89HDF\r\n\x1a\n"sv, true}, {"\x89HDF\r\n\x1a"sv, false}, {"CDF\x01"sv, true},
        {"CDF\x02rest"sv, true},       {"CDF\x05"sv, false},         {"CDF"sv, false}, {""sv, false},
    };
    // The head's size is streamed rather than the head itself, because its bytes may not print.
    for (const auto& [head, yes] : cases) EXPECT_EQ(backend.sniff_bytes(bytes_of(head)), yes) << head.size();
}

TEST(CfRadial1Backend, InMemoryInputIsUnsupported) {
    const CfRadial1Backend backend;
    // Even a classic head that sniff_bytes accepts is refused here, with the Unsupported feature
    // kind.
    auto volume = backend.read_bytes(bytes_of("CDF\x01"));
    ASSERT_FALSE(volume);
    EXPECT_EQ(volume.error().display(), "Unsupported feature: cfradial1: in-memory bytes input not supported");
}

TEST(CfRadial1Backend, FirstInRegistryOrder) {
    const auto backends = backends::all_backends();
    ASSERT_FALSE(backends.empty());
    // The registry order puts this backend first, and auto_backend also picks it for a plain ".nc"
    // path.
    EXPECT_EQ(backends.front()->name(), "cfradial1");
    EXPECT_EQ(backends.front()->description(), "CF/Radial NetCDF format (version 1)");
    auto found = backends::auto_backend("volume.nc");
    ASSERT_TRUE(found);
    EXPECT_EQ((*found)->name(), "cfradial1");
}

}  // namespace
}  // namespace vorlan::cfradial1
