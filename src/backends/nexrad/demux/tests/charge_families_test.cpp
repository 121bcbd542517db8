// Crafted spans and records that scale one count at a time: what a
// per-moment call keeps beyond its charge must not grow with the count.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "backends/nexrad/demux/encoding.hpp"
#include "backends/nexrad/demux/record.hpp"
#include "backends/nexrad/demux/sweep.hpp"
#include "stream_builder.hpp"
#include "testing/heap_meter_gtest.hpp"

namespace vorlan::nexrad::demux {
namespace {

using testing::ldm_record;
using testing::make_request;
using testing::msg31_stream;
using testing::ramp_block;
using testing::TestRadial;
using vorlan::testing::CallMemory;
using vorlan::testing::expect_charge_follows_count;
using vorlan::testing::measure_call;

// `radials` radials at azimuths walking round the circle, each with a REF
// block of `gates` gates.
std::vector<std::byte> radial_stream(std::size_t radials, std::size_t gates) {
    std::vector<TestRadial> list(radials);
    for (std::size_t i = 0; i < radials; ++i) {
        // Azimuths step by half degrees out of order, e.g. i=1 gives 18.5, i=10 gives 185.0 and
        // i=20 gives 10.0, so a sorted decode has real work to do. Since 37 and 720 share no
        // factor, the first 720 radials all get different azimuths and later ones repeat them.
        list[i].azimuth = static_cast<float>((i * 37) % 720) * 0.5f;
        // Each radial carries only one 8-bit Reflectivity block with scale 2 and offset 66, so the
        // row width is `gates` for every radial.
        list[i].blocks.push_back(ramp_block(MomentKind::Reflectivity, 8, 2.0f, 66.0f, gates));
    }
    return msg31_stream(list);
}

// `records` copies of one LDM record of that stream.
std::vector<std::byte> span_of(std::size_t records, std::size_t radials, std::size_t gates) {
    // The record is built once and then copied, so spans with different record counts differ only
    // in that count.
    const auto record = ldm_record(radial_stream(radials, gates));
    std::vector<std::byte> span;
    for (std::size_t i = 0; i < records; ++i) span.insert(span.end(), record.begin(), record.end());
    return span;
}

// One call on an input built for `count`, measured.
struct Family {
    std::string what;
    std::size_t smaller;
    std::size_t larger;
    std::function<CallMemory(std::size_t)> measure;
};

// decode_sweep_moment on a span of `records` x `radials` radials of
// `gates` gates, the output just large enough.
CallMemory sweep_call(std::size_t records, std::size_t radials, std::size_t gates, bool sort) {
    // The span and request are built outside measure_call, so their memory is not counted in the
    // call's measurement.
    const auto span = span_of(records, radials, gates);
    // Rows equal records times radials, so the output is exactly full with no fill rows, e.g. 4
    // records of 5,000 radials give 20,000 rows of 2 gates.
    const auto request = make_request(MomentKind::Reflectivity, records * radials, gates, 8);
    return measure_call([&] {
        auto words = decode_sweep_moment(request, sort, span);
        // EXPECT rather than ASSERT because this runs inside the measured lambda; the error text
        // is printed if the decode fails.
        EXPECT_TRUE(words) << words.error().text;
    });
}

// The input is taken by reference and built by the caller before measuring, so only the encoding
// call itself is measured.
template <class Inspect>
CallMemory encoding_call(const std::vector<std::byte>& input, Inspect&& inspect) {
    return measure_call([&] {
        auto report = inspect(input);
        EXPECT_TRUE(report) << report.error().text;
    });
}

TEST(PerMomentCharge, FollowsEachCount) {
    // Counts grow by a factor of 6 (records), 8 (radials), 18 (gates) or 16 (uncompressed and
    // encoding radials) between the two measurements.
    const std::vector<Family> families = {
        {"span decode: records of a span", 4, 24,
         [](std::size_t n) { return sweep_call(n, 5'000, 2, false); }},
        {"span decode sorted: records of a span", 4, 24,
         [](std::size_t n) { return sweep_call(n, 5'000, 2, true); }},
        {"span decode sorted: radials of a record", 5'000, 40'000,
         [](std::size_t n) { return sweep_call(2, n, 2, true); }},
        {"span decode: gates of a radial", 100, 1'800,
         [](std::size_t n) { return sweep_call(8, 720, n, false); }},
        {"uncompressed span sorted: radials", 20'000, 320'000,
         [](std::size_t n) {
             // The same radial stream is given as testing::uncompressed_archive instead of LDM
             // records, so this family measures the sorted decode on that input form.
             const auto span = testing::uncompressed_archive(radial_stream(n, 2));
             const auto request = make_request(MomentKind::Reflectivity, n, 2, 8);
             return measure_call([&] {
                 auto words = decode_sweep_moment(request, true, span);
                 EXPECT_TRUE(words) << words.error().text;
             });
         }},
        {"record decode: radials of a record", 5'000, 40'000,
         [](std::size_t n) {
             const auto stream = radial_stream(n, 2);
             const auto request = make_request(MomentKind::Reflectivity, n, 2, 8);
             return measure_call([&] {
                 auto words = decode_record_moment(request, stream);
                 EXPECT_TRUE(words) << words.error().text;
             });
         }},
        {"record encoding: radials of a record", 10'000, 160'000,
         [](std::size_t n) { return encoding_call(radial_stream(n, 2), record_moment_encoding); }},
        {"span encoding: records of a span", 4, 24,
         [](std::size_t n) { return encoding_call(span_of(n, 5'000, 2), sweep_moment_encoding); }},
        {"span encoding: radials of a record", 5'000, 40'000,
         [](std::size_t n) { return encoding_call(span_of(2, n, 2), sweep_moment_encoding); }},
    };
    // SCOPED_TRACE labels any failure inside with the family's name; expect_charge_follows_count
    // also gets the name for its own messages.
    for (const Family& family : families) {
        SCOPED_TRACE(family.what);
        expect_charge_follows_count(family.measure(family.smaller), family.measure(family.larger), family.what);
    }
}

}  // namespace
}  // namespace vorlan::nexrad::demux
