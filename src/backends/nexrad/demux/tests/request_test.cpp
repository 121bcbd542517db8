// Moment names and output-shape checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "backends/nexrad/demux/request.hpp"
#include "stream_builder.hpp"

namespace vorlan::nexrad::demux {
namespace {

// Surrounding white space is trimmed, including Unicode spaces (U+3000, U+00A0, U+2029, U+0085),
// and ASCII letters are upper-cased. Long aliases (VRADH, DBZH, WRADH, CCORH) resolve to the same
// kinds as the short names.
TEST(ResolveMomentName, TrimsUnicodeWhiteSpaceAndUpperCasesAscii) {
    const std::vector<std::pair<std::string, MomentKind>> cases = {
        {" vradh\n", MomentKind::Velocity},
        {"dbzh", MomentKind::Reflectivity},
        {"\u3000Ref\u00a0\u2029", MomentKind::Reflectivity},
        {"\tsw ", MomentKind::SpectrumWidth},
        {"WRADH", MomentKind::SpectrumWidth},
        {"zdr", MomentKind::DifferentialReflectivity},
        {"PhiDP", MomentKind::DifferentialPhase},
        {"rho", MomentKind::CorrelationCoefficient},
        {"ccorh\u0085", MomentKind::ClutterFilterPower},
        {"cfp", MomentKind::ClutterFilterPower},
    };
    for (const auto& [name, kind] : cases) {
        auto resolved = resolve_moment_name(name);
        ASSERT_TRUE(resolved) << name;
        EXPECT_EQ(*resolved, kind) << name;
    }
}

// The name is shown after trimming and upper-casing, in quotes, with embedded quotes and
// backslashes escaped. Non-ASCII letters are kept unchanged. A name that is all white space shows
// as "". An inner space is kept, so "S W" does not match SW. The kind is Unsupported.
TEST(ResolveMomentName, UnknownNamesAreQuotedAfterCleaning) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"dbz", "\"DBZ\""},
        {" \u2003\n", "\"\""},
        {"phi\u00e9", "\"PHI\u00e9\""},  // only ASCII letters change case
        {"r\"e\\f", "\"R\\\"E\\\\F\""},
        {"S W", "\"S W\""},
    };
    for (const auto& [name, shown] : cases) {
        auto resolved = resolve_moment_name(name);
        ASSERT_FALSE(resolved) << name;
        EXPECT_EQ(resolved.error().kind, ErrorKind::Unsupported);
        EXPECT_EQ(resolved.error().text,
                  "unknown NEXRAD moment " + shown + "; expected one of REF, VEL, SW, ZDR, PHI, RHO, CFP");
    }
}

// Builds a REF request with no target grid, so only the shape, width and fill vary.
MomentRequest request(std::uint64_t rows, std::uint64_t gates, std::uint8_t width = 16, std::uint16_t fill = 0) {
    return testing::make_request(MomentKind::Reflectivity, rows, gates, width, fill);
}

// The cases follow the order of the checks. A zero gate count wins over an unfitting fill (300 at
// uint8). The u16 gate limit wins over size_t overflow (1<<40 rows). Overflow wins over the word
// limit. For example, 16384 x 65535 = 1073725440 fits under 1073741824, but 16385 x 65535 =
// 1073790975 does not. Zero rows is accepted.
TEST(ValidateOutShape, AcceptsAndRefusesInOrder) {
    struct Case {
        MomentRequest request;
        std::string refusal;  // empty: accepted
    };
    const std::vector<Case> cases = {
        {request(0, 1), ""},
        {request(16384, 65535), ""},
        {request(1, 1, 8, 255), ""},
        {request(1, 1, 16, 65535), ""},
        {request(1, 0), "out_shape gate dimension must be non-zero"},
        {request(1, 0, 8, 300), "out_shape gate dimension must be non-zero"},
        {request(1, 1, 8, 256), "fill_value 256 does not fit uint8"},
        {request(10, 65536),
         "out_shape gate dimension 65536 exceeds the u16 the wire format uses for gate counts (65535) — NEXRAD "
         "moments top out at 1840 gates"},
        {request(std::uint64_t{1} << 40, 65536),
         "out_shape gate dimension 65536 exceeds the u16 the wire format uses for gate counts (65535) — NEXRAD "
         "moments top out at 1840 gates"},
        {request(std::uint64_t{1} << 60, 65535), "out_shape (1152921504606846976, 65535) overflows size_t"},
        {request(16385, 65535),
         "out_shape (16385, 65535) requests 1073790975 words, above the 1073741824 limit — vorlan refuses rather "
         "than risking an allocation abort"},
    };
    for (const auto& c : cases) {
        auto status = validate_out_shape(c.request);
        if (c.refusal.empty()) {
            EXPECT_TRUE(status) << c.request.rows << " x " << c.request.gates;
        } else {
            ASSERT_FALSE(status) << c.refusal;
            EXPECT_EQ(status.error().kind, ErrorKind::MomentEncoding);
            EXPECT_EQ(status.error().text, c.refusal);
        }
    }
}

}  // namespace
}  // namespace vorlan::nexrad::demux
