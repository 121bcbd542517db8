// A scan refuses a file for its sweeps' layout exactly as a read does.
#include <gtest/gtest.h>

#include "backends/cfradial1/backend.hpp"
#include "backends/cfradial1/tests/volume_fixture.hpp"

namespace vorlan::cfradial1 {
namespace {

using namespace testing;

// Every case writes the same volume but changes the sweep start and end ray indices and modes.
// Scan and read must then both succeed, or both fail with the same displayed error.
TEST(CfRadial1Layout, ScanRefusesWhatTheReadRefuses) {
    struct Case {
        const char* what;
        std::vector<int> starts, ends;
        std::vector<const char*> modes;
        const char* refusal;  // nullptr: both read
    };
    // The ray count of 20 in the second case comes from write_rays. An empty modes list leaves
    // sweep_mode unwritten, which both calls refuse by naming it.
    const Case cases[] = {
        {"a valid volume", {0, 10}, {9, 19}, {"ppi", "rhi"}, nullptr},
        {"an end past time", {0, 10}, {9, 399}, {"ppi", "rhi"}, "sweep 1 ends at ray 399, past the 20 rays of time"},
        {"a negative start", {-1, 10}, {9, 19}, {"ppi", "rhi"}, "sweep 0 has the ray span -1 to 9"},
        {"no sweep_mode", {0, 10}, {9, 19}, {}, "sweep_mode"},
    };
    const CfRadial1Backend backend;
    for (const Case& c : cases) {
        NcWriter w;
        write_site(w);
        write_coverage(w);
        write_sweeps(w, c.starts, c.ends, c.modes);
        write_rays(w);
        w.close();
        auto scanned = backend.scan(w.path());
        auto read = backend.read(w.path());
        if (c.refusal == nullptr) {
            EXPECT_TRUE(scanned) << c.what << ": " << scanned.error().display();
            EXPECT_TRUE(read) << c.what << ": " << read.error().display();
            continue;
        }
        // Only the read's error text is compared with the expected refusal. The scan is held to
        // the read's full display string, kind included.
        ASSERT_FALSE(read) << c.what;
        EXPECT_EQ(read.error().text, c.refusal) << c.what;
        ASSERT_FALSE(scanned) << c.what;
        EXPECT_EQ(scanned.error().display(), read.error().display()) << c.what;
    }
}

}  // namespace
}  // namespace vorlan::cfradial1
