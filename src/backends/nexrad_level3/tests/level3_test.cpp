// Level III products end to end: recorded files of every decodable family
// and packet, refused products, crafted volumes, and the backend operations.
#include "backends/nexrad_level3/backend.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "backends/nexrad_level3/decode/tests/product_builder.hpp"
#include "backends/nexrad_level3/decode/volume.hpp"
#include "backends/registry.hpp"
#include "testing/testdata.hpp"
#include "util/grid_budget.hpp"
#include "util/read_file.hpp"

namespace vorlan::nexrad_level3 {
namespace {

using testing::Bytes;
using testing::ProductFields;

// One recorded file and the figures its decode must reproduce. The counts and sums let one row
// check every gate's level and value without storing the grids.
struct RecordedProduct {
    std::string file;
    std::uint16_t code;
    std::string moment;
    std::size_t rays;
    std::size_t gates;
    // first_range_m is half of gate_m because build_coordinates places each range at its bin's
    // midpoint.
    float first_range_m;
    float gate_m;
    double elevation_deg;
    std::string start;  // time coverage
    std::size_t valued_gates;  // gates that are not NaN
    // Summed over every gate, including those whose value is NaN.
    std::uint64_t raw_level_sum;
    double value_sum;  // over the gates that are not NaN
};

// Gate counts and level sums agree with an independent reader of the same
// files; value sums are in this decoder's units (m/s, mm).
const std::vector<RecordedProduct> RECORDED = {
    {"KOUN_SDUS54_N0QTLX_201305202016", 94, "DBZH", 360, 460, 500, 1000, 0.5, "2013-05-20T20:16:43Z", 25610, 2521842, 415791},
    {"Level3_FFC_N0Q_20140407_1805.nids", 94, "DBZH", 360, 460, 500, 1000, 0.5, "2014-04-07T18:05:38Z", 37417, 4131721, 831100},
    {"KLZK_H0V_20200812_1309", 154, "VRADH", 720, 1200, 125, 250, 0.5, "2020-08-12T13:09:38Z", 223828, 27945905, -492537},
    {"KLZK_H0W_20200812_1305", 155, "WRADH", 720, 1200, 125, 250, 0.5, "2020-08-12T13:05:01Z", 242232, 32548145, 631178},
    {"KOUN_SDUS84_N0XTLX_201305202016", 159, "ZDR", 360, 1200, 125, 250, 0.5, "2013-05-20T20:16:43Z", 100784, 14680757, 111275},
    {"KOUN_SDUS84_N0CTLX_201305202016", 161, "RHOHV", 360, 1200, 125, 250, 0.5, "2013-05-20T20:16:43Z", 100784, 21154905, 90841.1},
    {"example_nexrad_level3_msg163", 163, "KDP", 360, 1200, 125, 250, 0.5, "2015-01-02T02:05:28Z", 229250, 9921797, 3202.37},
    {"KOUN_SDUS84_N0HTLX_201305202016", 165, "HCLASS", 360, 1200, 125, 250, 0.5, "2013-05-20T20:16:43Z", 90945, 5165640, 5165640},
    {"KOUN_SDUS54_N0RTLX_201305202016", 19, "DBZH", 360, 230, 500, 1000, 0.5, "2013-05-20T20:16:43Z", 15586, 70712, 353560},
    {"KOUN_SDUS74_N0ZTLX_201305202016", 20, "DBZH", 360, 230, 1000, 2000, 0.5, "2013-05-20T20:16:43Z", 9401, 42823, 214115},
    {"KLOT_SDUS53_NOWLOT_199510151002", 25, "VRADH", 367, 240, 125, 250, 0.5, "1995-10-15T10:02:44Z", 76807, 566051, -36637.2},
    {"KOUN_SDUS54_N0VTLX_201305202016", 27, "VRADH", 360, 230, 500, 1000, 0.5, "2013-05-20T20:16:43Z", 20007, 163996, -33015},
    {"KOUN_SDUS64_NSPTLX_201305202016", 28, "WRADH", 360, 240, 125, 250, 0.5, "2013-05-20T20:16:43Z", 60405, 121667, 96001.4},
    {"KOUN_SDUS64_NSWTLX_201305202016", 30, "WRADH", 360, 230, 500, 1000, 0.5, "2013-05-20T20:16:43Z", 20007, 46978, 34513},
    {"LOT_N0S_2021_01_31_11_06_30", 56, "SRMV", 360, 230, 500, 1000, 0.5, "2021-01-31T11:06:30Z", 49749, 527023, 26344.2},
    {"KOUN_SDUS34_N1PTLX_201305202016", 78, "ACCUM", 360, 115, 1000, 2000, 0.0, "2013-05-20T20:16:43Z", 9055, 19553, 44250.6},
    {"KOUN_SDUS64_N3PTLX_201305202012", 79, "ACCUM", 360, 115, 1000, 2000, 0.0, "2013-05-20T20:12:29Z", 8184, 15281, 27759.7},
    {"LOT_NTP_2021_01_31_11_06_30", 80, "ACCUM", 360, 115, 1000, 2000, 0.0, "2021-01-31T11:06:30Z", 35705, 67233, 207538},
};

// Decodes every RECORDED row and checks the one-sweep, one-moment shape, both grids and the
// coordinates.
TEST(RecordedProducts, DecodeToOneSweepOfOneMoment) {
    VORLAN_TESTDATA_FILE(dir, "nexrad-level3");
    for (const RecordedProduct& p : RECORDED) {
        // Tags any failure in this iteration with the file name, so a failing row is identifiable.
        SCOPED_TRACE(p.file);
        const auto bytes = vorlan::testing::read_bytes(dir / p.file);
        auto volume = decode_level3(bytes);
        ASSERT_TRUE(volume) << volume.error().display();
        ASSERT_EQ(volume->sweeps.size(), 1u);
        const SweepData& sweep = volume->sweeps[0];
        ASSERT_EQ(sweep.moments.size(), 1u);
        const MomentData& moment = sweep.moments.begin()->second;
        EXPECT_EQ(moment.name, p.moment);
        EXPECT_EQ(sweep.metadata.level3_attrs->message_code, p.code);
        ASSERT_EQ(moment.data.rows(), p.rays);
        ASSERT_EQ(moment.data.columns(), p.gates);
        ASSERT_TRUE(moment.raw_levels);
        EXPECT_EQ(moment.raw_levels->rows(), p.rays);

        std::size_t valued = 0;
        double value_sum = 0.0;
        std::uint64_t raw_sum = 0;
        // Raw levels are summed over all gates; only gates with a non-NaN value add to valued and
        // value_sum.
        for (std::size_t i = 0; i < moment.data.size(); ++i) {
            raw_sum += moment.raw_levels->data()[i];
            if (std::isnan(moment.data.data()[i])) continue;
            ++valued;
            value_sum += moment.data.data()[i];
        }
        EXPECT_EQ(valued, p.valued_gates);
        EXPECT_EQ(raw_sum, p.raw_level_sum);
        // The tolerance is relative 1e-5 plus 0.1 to absorb float accumulation order. A sum of
        // 415791 may differ by about 4.26.
        EXPECT_NEAR(value_sum, p.value_sum, std::fabs(p.value_sum) * 1e-5 + 0.1);

        const Coordinates& c = sweep.coordinates;
        // These are exact float comparisons of the first range and of the spacing between the
        // first two ranges.
        EXPECT_EQ(c.range.front(), p.first_range_m);
        EXPECT_EQ(c.range[1] - c.range[0], p.gate_m);
        EXPECT_EQ(c.azimuth.size(), p.rays);
        EXPECT_EQ(sweep.metadata.fixed_angle, p.elevation_deg);
        // Every ray shares the sweep's elevation and the coverage start time.
        for (float e : c.elevation) ASSERT_EQ(e, static_cast<float>(p.elevation_deg));
        for (double t : c.time) ASSERT_EQ(t, static_cast<double>(volume->metadata.time_coverage_start.unix_seconds()));
        EXPECT_EQ(volume->metadata.time_coverage_start.format_iso_seconds(), p.start);
        EXPECT_EQ(volume->metadata.time_coverage_start, volume->metadata.time_coverage_end);
    }
}

// Checks the volume and sweep metadata and the KDP moment's attributes of one product.
TEST(RecordedProducts, MetadataOfOneProduct) {
    VORLAN_TESTDATA_FILE(path, "nexrad-level3/KOUN_SDUS84_N0KTLX_201305202016");
    auto volume = decode_level3(vorlan::testing::read_bytes(path));
    ASSERT_TRUE(volume) << volume.error().display();
    const VolumeMetadata& m = volume->metadata;
    EXPECT_EQ(m.instrument_name, "TLX");
    EXPECT_EQ(m.site_id, "TLX");
    EXPECT_EQ(m.institution, "");
    EXPECT_EQ(m.latitude, 35.333);
    EXPECT_EQ(m.longitude, -97.278);
    // 1277 feet times METRES_PER_FOOT, compared exactly, so the same double product must come out.
    EXPECT_EQ(m.altitude, 1277 * 0.3048);
    EXPECT_EQ(m.platform_type, PlatformType::Fixed);
    EXPECT_EQ(m.sweep_group_names, std::vector<std::string>{"sweep_0"});
    EXPECT_EQ(m.sweep_fixed_angles, std::vector<double>{0.5});
    EXPECT_TRUE(m.incomplete_sweeps.empty());
    // None of the other formats' attribute blocks, nor the optional altitude or frequency fields,
    // may be set.
    EXPECT_FALSE(m.nexrad_attrs || m.sigmet_attrs || m.altitude_agl || m.frequency);

    const SweepMetadata& s = volume->sweeps[0].metadata;
    EXPECT_EQ(s.sweep_number, 0u);
    EXPECT_EQ(s.sweep_mode, SweepMode::AzimuthSurveillance);
    EXPECT_TRUE(s.is_complete);
    ASSERT_TRUE(s.level3_attrs);
    EXPECT_EQ(s.level3_attrs->site, "TLX");
    EXPECT_EQ(s.level3_attrs->category, "N0K");
    EXPECT_EQ(s.level3_attrs->prefix_index, 0);
    EXPECT_EQ(s.level3_attrs->vcp, 12);

    const MomentData& kdp = volume->sweeps[0].moments.at("KDP");
    EXPECT_EQ(kdp.units, "degrees per kilometer");
    EXPECT_EQ(kdp.standard_name, "radar_specific_differential_phase_hv");
    ASSERT_TRUE(kdp.level_encoding);
    // 254 equals SCALE_OFFSET_LEVEL_COUNT, and values start at the default first level 2.
    EXPECT_EQ(kdp.level_encoding->level_count, 254);
    EXPECT_EQ(kdp.level_encoding->first_value_level, 2);
    // The mapping is carried by level_encoding, not by fill, scale or offset attributes.
    EXPECT_FALSE(kdp.fill_value || kdp.scale_factor || kdp.add_offset);
}

TEST(RecordedProducts, SpectrumWidthValuesStartAtLevel129) {
    VORLAN_TESTDATA_FILE(path, "nexrad-level3/KLZK_H0W_20200812_1305");
    auto volume = decode_level3(vorlan::testing::read_bytes(path));
    ASSERT_TRUE(volume) << volume.error().display();
    const MomentData& width = volume->sweeps[0].moments.at("WRADH");
    ASSERT_TRUE(width.level_encoding);
    // 129 comes from the product, not from FIRST_VALUE_LEVEL.
    EXPECT_EQ(width.level_encoding->first_value_level, 129);
    EXPECT_EQ(width.level_encoding->minimum, 0.0f);
    EXPECT_EQ(width.level_encoding->increment, 0.5f);
    // The stored levels run from 129 to 159: widths of 0 to 15 m/s, not 63.5 to 78.5.
    float widest = 0.0f;
    for (std::size_t i = 0; i < width.data.size(); ++i) {
        const std::uint8_t level = width.raw_levels->data()[i];
        // Every level below the first value level must decode to NaN.
        if (level < 129) {
            ASSERT_TRUE(std::isnan(width.data.data()[i])) << i;
            continue;
        }
        // Each value is (level - 129) * 0.5, so level 159 gives 30 * 0.5 = 15.
        ASSERT_EQ(width.data.data()[i], static_cast<float>(level - 129) * 0.5f) << i;
        widest = std::max(widest, width.data.data()[i]);
    }
    EXPECT_EQ(widest, 15.0f);
}

TEST(RecordedProducts, RefusedProductsNameTheirReason) {
    VORLAN_TESTDATA_FILE(dir, "nexrad-level3");
    const std::string no_header =
        "Decode error: no digital radial message header found (known message codes [19, 20, 25, 27, 28, 30, 56, 78, "
        "79, 80, 94, 99, 153, 154, 155, 159, 161, 163, 165, 170, 172, 173, 174, 175, 176, 177])";
    // Builds the expected message for a known code that has no packet-family decoder.
    const auto family = [](int code) {
        return "Decode error: NEXRAD Level 3 message code " + std::to_string(code) +
               " is a known product but its packet family isn't implemented yet";
    };
    // The first five files have no known message header. The other seven name a code whose family
    // is not decoded.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"KABR_NOUS63_FTMABR_201104281331", no_header},  // free text
        {"KDDC-gsm.nids", no_header},                    // general status message
        {"KGJX_N0F_20200817_0551.nids", no_header},      // code 113, not in the table
        {"KLOT_SDUS53_TR0ORD_201501150004", no_header},  // TDWR code 181
        {"Level3_MCI_N1P_20160526_2154.nids", no_header},  // zlib-wrapped
        {"KOUN_SDUS84_DAATLX_201305202016", family(170)},
        {"LOT_DTA_2021_05_08_03_47_25", family(172)},
        {"KOUN_SDUS84_DU3TLX_201305202008", family(173)},
        {"KOUN_SDUS84_DODTLX_201305202016", family(174)},
        {"KOUN_SDUS84_DSDTLX_201305202016", family(175)},
        {"LOT_DPR_2021_06_21_06_08_36", family(176)},
        {"KOUN_SDUS84_HHCTLX_201305202016", family(177)},
    };
    // Each must fail with the Decode kind and exactly the expected text.
    for (const auto& [file, text] : cases) {
        auto volume = decode_level3(vorlan::testing::read_bytes(dir / file));
        ASSERT_FALSE(volume) << file;
        EXPECT_EQ(volume.error().kind, ErrorKind::Decode);
        EXPECT_EQ(volume.error().display(), text) << file;
    }
}

TEST(RecordedProducts, RecognisedByHeadersAlone) {
    VORLAN_TESTDATA_FILE(dir, "nexrad-level3");
    const Level3Backend backend;
    // Products decode_level3 refuses are recognised all the same.
    for (const std::string file : {"KOUN_SDUS54_N0QTLX_201305202016", "Level3_FFC_N0Q_20140407_1805.nids",
                                   "KLOT_SDUS53_NOWLOT_199510151002", "KOUN_SDUS84_HHCTLX_201305202016",
                                   "LOT_DPR_2021_06_21_06_08_36", "LOT_DAA_2021_05_08_03_40_29"}) {
        const auto path = dir / file;
        // sniff reads the file from its path, while sniff_bytes is given only the first 128 bytes.
        EXPECT_TRUE(backend.sniff(path.string())) << file;
        const auto bytes = vorlan::testing::read_bytes(path);
        EXPECT_TRUE(backend.sniff_bytes(std::span(bytes).first(128))) << file;
        // auto_backend must choose this backend for each recognised file.
        auto found = backends::auto_backend(path.string());
        ASSERT_TRUE(found) << file;
        EXPECT_EQ((*found)->name(), "nexrad_level3");
    }
    // Free text, an unlisted code and a zlib-wrapped product are not recognised.
    for (const std::string file : {"KABR_NOUS63_FTMABR_201104281331", "KGJX_N0F_20200817_0551.nids",
                                   "Level3_MCI_N1P_20160526_2154.nids"}) {
        EXPECT_FALSE(backend.sniff((dir / file).string())) << file;
    }
    // A missing file sniffs false rather than failing.
    EXPECT_FALSE(backend.sniff("/nowhere/KOUN_SDUS54_N0QTLX"));
    // Recognition never uses a file extension.
    EXPECT_TRUE(backend.extensions().empty());
}

// A crafted product: a 4 x 3 digital radial sweep whose levels count up.
Bytes crafted(ProductFields f, std::uint16_t range_scale = 1000) {
    // Level 2 + 3 * ray + bin makes each of the 12 gates distinct: ray 3, bin 2 gives 13. Every
    // level is at or above 2.
    const Bytes symbology = testing::digital_symbology(
        3, 4, [](std::uint16_t ray, std::uint16_t bin) { return static_cast<std::uint8_t>(2 + 3 * ray + bin); },
        range_scale);
    return testing::product(f, symbology);
}

TEST(CraftedProducts, RangesFollowTheGateSizeOrTheRangeScale) {
    ProductFields reflectivity;
    reflectivity.message_code = 153;
    // Code 153 with a range_scale of 1000 still yields 125, 375 and 625, so its product gate size
    // of 250 m wins.
    auto v153 = decode_level3(crafted(reflectivity));
    ASSERT_TRUE(v153) << v153.error().display();
    EXPECT_EQ(v153->sweeps[0].coordinates.range, (std::vector<float>{125, 375, 625}));

    ProductFields precipitation;
    precipitation.message_code = 78;
    precipitation.elevation_tenths = 35;  // not applied to a product without an elevation
    precipitation.thresholds = {0, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150};
    // Code 78 has no product gate size, so range_scale 1000 gives 500, 1500 and 2500.
    auto v78 = decode_level3(crafted(precipitation, 1000));
    ASSERT_TRUE(v78) << v78.error().display();
    const SweepData& sweep = v78->sweeps[0];
    EXPECT_EQ(sweep.coordinates.range, (std::vector<float>{500, 1500, 2500}));
    EXPECT_EQ(sweep.metadata.fixed_angle, 0.0);
    EXPECT_EQ(sweep.coordinates.elevation, std::vector<float>(4, 0.0f));
    // Level 2 + 3r + b through the low nibble: threshold (level & 15) * 10 inches.
    const MomentData& accum = sweep.moments.at("ACCUM");
    EXPECT_EQ(accum.units, "");
    EXPECT_FALSE(accum.standard_name || accum.long_name || accum.level_encoding);
    // Gate (0, 0) has level 2, so threshold 20, times the unit factor 25.4. Gate (3, 2) has level
    // 13, so 130.
    EXPECT_EQ(accum.data.at_unchecked(0, 0), 20.0f * 25.4f);
    EXPECT_EQ(accum.data.at_unchecked(3, 2), 130.0f * 25.4f);
}

TEST(CraftedProducts, AzimuthsKeepFileOrder) {
    // A two-bin, three-radial header, with radials appended in an order that is not sorted by
    // azimuth.
    Bytes symbology = testing::symbology_header(16, 2, 3);
    symbology.append(testing::digital_radial(900, 10, {2, 3}));
    symbology.append(testing::digital_radial(100, 10, {2, 3}));
    symbology.append(testing::digital_radial(3650, 10, {2, 3}));
    auto volume = decode_level3(testing::product(ProductFields{}, symbology));
    ASSERT_TRUE(volume) << volume.error().display();
    // Azimuths stay in file order, unsorted, and 365.5 is kept without wrapping.
    EXPECT_EQ(volume->sweeps[0].coordinates.azimuth, (std::vector<float>{90.5f, 10.5f, 365.5f}));
    EXPECT_EQ(volume->sweeps[0].coordinates.elevation, std::vector<float>(3, 0.5f));
}

TEST(CraftedProducts, CompressedSymbologyDecodesAsPlain) {
    // Levels r * 10 + b put level 1 at gate (0, 1), below the first value level.
    const Bytes symbology = testing::digital_symbology(3, 4, [](std::uint16_t r, std::uint16_t b) {
        return static_cast<std::uint8_t>(r * 10 + b);
    });
    Bytes packed;
    // The bzip2 stream is followed by four trailing bytes. The decoded levels must equal all 12
    // levels of the plain product.
    packed.append(testing::bzip2(symbology)).u8(0x0D).u8(0x0D).u8(0x0A).u8(0x03);
    auto plain = decode_level3(testing::product(ProductFields{}, symbology));
    auto compressed = decode_level3(testing::product(ProductFields{}, packed));
    ASSERT_TRUE(plain && compressed);
    const auto& a = plain->sweeps[0].moments.at("DBZH");
    const auto& b = compressed->sweeps[0].moments.at("DBZH");
    EXPECT_EQ(std::vector<std::uint8_t>(a.raw_levels->data(), a.raw_levels->data() + 12),
              std::vector<std::uint8_t>(b.raw_levels->data(), b.raw_levels->data() + 12));
    EXPECT_TRUE(std::isnan(b.data.at_unchecked(0, 1)));
    // Gate (3, 2) has level 32, so -32 + 30 * 0.5 under the default linear fields.
    EXPECT_EQ(b.data.at_unchecked(3, 2), -32.0f + 30.0f * 0.5f);
}

TEST(CraftedProducts, FailuresBecomeDecodeErrors) {
    ProductFields zero_increment;
    // -320 tenths with an increment of 0 is refused by convert_linear_levels, and the message
    // shows the increment.
    zero_increment.thresholds = {static_cast<std::uint16_t>(-320), 0, 254};
    auto refused = decode_level3(crafted(zero_increment));
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().display(), "Decode error: non-positive value increment 0");

    ProductFields future;
    // 65,000 days puts the scan date far beyond now.
    future.days = 65'000;
    auto ahead = decode_level3(crafted(future));
    ASSERT_FALSE(ahead);
    EXPECT_EQ(ahead.error().kind, ErrorKind::Decode);
    EXPECT_NE(ahead.error().text.find("days in the future"), std::string::npos);

    // Ten zero bytes are too few for a symbology block.
    auto truncated = decode_level3(testing::product(ProductFields{}, std::vector<std::byte>(10)));
    ASSERT_FALSE(truncated);
    EXPECT_EQ(truncated.error().display(), "Decode error: symbology block truncated (10 bytes)");
}

// The largest product the gate cap lets through, 4,000,000 gates of
// run-length radials (15 bins a byte, the densest coding), reads within the
// budget any input has; the cap refuses a radial more.
TEST(CraftedProducts, TheBudgetHoldsEveryProductWithinTheGateCap) {
    // Builds a product of the given radial count, 10,000 bins per radial, each start advancing by
    // 9 modulo 3600.
    const auto product_of = [](std::uint16_t radials) {
        Bytes symbology = testing::symbology_header(0xAF1F, 10'000, radials);
        std::vector<std::uint8_t> runs(666, 0xF2);
        runs.push_back(0xA2);
        for (std::uint16_t i = 0; i < radials; ++i)
            symbology.append(testing::run_length_radial(static_cast<std::uint16_t>(9 * i % 3600), 9, runs));
        return testing::product(ProductFields{}, symbology);
    };
    const Bytes at_cap = product_of(400);
    // Two grids at the gate cap fit in base_cells alone, so the budget admits the cap product
    // however small the input.
    ASSERT_LT(4'000'000u * 2, RADAR_GRID_BOUND.base_cells);
    auto read = decode_level3(at_cap);
    ASSERT_TRUE(read) << read.error().display();
    EXPECT_EQ(read->sweeps[0].moments.at("DBZH").data.size(), 4'000'000u);

    // 401 radials give 4,010,000 gates, and the refusal names the 4000000 cap.
    auto refused = decode_level3(product_of(401));
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().text.find("4000000"), std::string::npos) << refused.error().display();
}

// Read, scan, read_sweep and read_bytes of one file must agree with each other.
TEST(Level3BackendOperations, ReadScanSweepAndBytesAgree) {
    VORLAN_TESTDATA_FILE(path, "nexrad-level3/KOUN_SDUS54_N0RTLX_201305202016");
    const Level3Backend backend;
    EXPECT_EQ(backend.name(), "nexrad_level3");
    EXPECT_EQ(backend.description(), "NEXRAD Level 3 (NIDS) digital radial products");

    auto read = backend.read(path.string());
    ASSERT_TRUE(read) << read.error().display();
    auto scanned = backend.scan(path.string());
    ASSERT_TRUE(scanned);
    EXPECT_EQ(scanned->sweep_group_names, read->metadata.sweep_group_names);
    EXPECT_EQ(scanned->time_coverage_start, read->metadata.time_coverage_start);
    auto sweep = backend.read_sweep(path.string(), 0);
    ASSERT_TRUE(sweep);
    EXPECT_EQ(sweep->coordinates.azimuth, read->sweeps[0].coordinates.azimuth);
    auto from_bytes = backend.read_bytes(vorlan::testing::read_bytes(path));
    ASSERT_TRUE(from_bytes);
    EXPECT_EQ(from_bytes->sweeps[0].coordinates.range, read->sweeps[0].coordinates.range);
}

TEST(Level3BackendOperations, SweepIndexIsCheckedBeforeTheFileAndIoFailuresAreIo) {
    const Level3Backend backend;
    // Index 1 is refused even though the path does not exist, so the index is checked before any
    // file access.
    auto index = backend.read_sweep("/nowhere/missing", 1);
    ASSERT_FALSE(index);
    EXPECT_EQ(index.error().display(), "Invalid sweep index: 1");
    EXPECT_EQ(backend.read("/nowhere/missing").error().kind, ErrorKind::Io);
    EXPECT_EQ(backend.scan("/nowhere/missing").error().kind, ErrorKind::Io);
    EXPECT_EQ(backend.read_sweep("/nowhere/missing", 0).error().kind, ErrorKind::Io);
    // Empty bytes are a Decode failure, not an Io one.
    EXPECT_EQ(backend.read_bytes({}).error().kind, ErrorKind::Decode);
}

}  // namespace
}  // namespace vorlan::nexrad_level3
