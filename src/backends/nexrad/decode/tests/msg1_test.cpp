// MSG_1: moment placement in the payload and the legacy conversions.
#include "backends/nexrad/decode/messages/msg1.hpp"

#include <gtest/gtest.h>

#include "backends/nexrad/decode/radial.hpp"
#include "byte_builder.hpp"

namespace vorlan::nexrad {
namespace {

using testing::Bytes;

// The defaults lay the three moments end to end: reflectivity at 100 for 460 gates up to 560, then
// velocity and width of 920 gates each, ending at 2400. That fits in the 2404-byte payload.
struct Msg1Fields {
    std::uint16_t azimuth_code = 16384;
    std::uint16_t elevation_code = 91;
    std::uint16_t elevation_number = 1;
    std::uint16_t azimuth_number = 1;
    std::int16_t surveillance_range = 0;
    std::int16_t doppler_range = -375;
    std::int16_t surveillance_interval = 1000;
    std::int16_t doppler_interval = 250;
    std::uint16_t surveillance_gates = 460;
    std::uint16_t doppler_gates = 920;
    std::uint16_t reflectivity_pointer = 100;
    std::uint16_t velocity_pointer = 560;
    std::uint16_t width_pointer = 1480;
    std::uint16_t velocity_resolution = 2;
};

// Time, date, angles, ranges, intervals, gate counts, pointers and resolution take the first 46
// bytes, and the rest is zero up to the fixed 2404-byte payload.
Bytes msg1_payload(const Msg1Fields& f) {
    Bytes b;
    b.u32(43'200'500).u16(15000).u16(0).u16(f.azimuth_code).u16(f.azimuth_number).u16(1);
    b.u16(f.elevation_code).u16(f.elevation_number).i16(f.surveillance_range).i16(f.doppler_range);
    b.i16(f.surveillance_interval).i16(f.doppler_interval).u16(f.surveillance_gates).u16(f.doppler_gates);
    b.u16(0).f32(0.0f).u16(f.reflectivity_pointer).u16(f.velocity_pointer).u16(f.width_pointer);
    b.u16(f.velocity_resolution).u16(21);
    b.pad_to(2404);
    return b;
}

TEST(Msg1Radial, ThreeMomentsInOrderDecode) {
    auto radial = Msg1Radial::read(msg1_payload({}));
    ASSERT_TRUE(radial) << radial.error().display();
    ASSERT_TRUE(radial->reflectivity && radial->velocity && radial->spectrum_width);
    EXPECT_EQ(radial->reflectivity->size(), 460u);
    EXPECT_EQ(radial->velocity->size(), 920u);
    EXPECT_EQ(radial->spectrum_width->size(), 920u);
}

// Each of these fails the read: width placed before velocity, a reflectivity pointer of 99 (100 is
// accepted), and a width at 2000 whose 920 bytes would end at 2920, past 2404.
TEST(Msg1Radial, MisplacedMomentsLeaveTheMessageUndecoded) {
    Msg1Fields swapped;
    std::swap(swapped.velocity_pointer, swapped.width_pointer);
    Msg1Fields too_early;
    too_early.reflectivity_pointer = 99;
    Msg1Fields past_end;
    past_end.width_pointer = 2000;
    for (const Msg1Fields& f : {swapped, too_early, past_end}) EXPECT_FALSE(Msg1Radial::read(msg1_payload(f)));
}

// Velocity pointer 0 leaves only velocity absent. 0x8000 is negative when read as a signed
// halfword, so together with two zero pointers it leaves every converted moment empty.
TEST(Msg1Radial, NonPositivePointersLeaveMomentsAbsent) {
    Msg1Fields no_velocity;
    no_velocity.velocity_pointer = 0;
    auto radial = Msg1Radial::read(msg1_payload(no_velocity));
    ASSERT_TRUE(radial);
    EXPECT_TRUE(radial->reflectivity && radial->spectrum_width);
    EXPECT_FALSE(radial->velocity);

    Msg1Fields none;
    none.reflectivity_pointer = 0;
    none.velocity_pointer = 0x8000;
    none.width_pointer = 0;
    auto empty = Msg1Radial::read(msg1_payload(none));
    ASSERT_TRUE(empty);
    const Radial converted = radial_from_msg1(*empty);
    for (const auto& moment : converted.moments) EXPECT_FALSE(moment);
}

// Angle codes scale by 180 / 32768: 16384 gives 90 degrees and 49152 gives 270. Elevation code
// 65445 is read as signed -91, about -0.5 degrees.
TEST(Msg1Conversion, AnglesTimeAndClampedFields) {
    struct Case {
        std::uint16_t azimuth_code, elevation_code;
        float azimuth, elevation;
    } cases[] = {{49152, 0, 270.0f, 0.0f}, {16384, 91, 90.0f, 91 * 180.0f / 32768.0f}, {0, 65445, 0.0f, -91 * 180.0f / 32768.0f}};
    for (const Case& c : cases) {
        Msg1Fields f;
        f.azimuth_code = c.azimuth_code;
        f.elevation_code = c.elevation_code;
        const Radial r = radial_from_msg1(*Msg1Radial::read(msg1_payload(f)));
        EXPECT_EQ(r.azimuth, c.azimuth);
        EXPECT_EQ(r.elevation, c.elevation);
    }
    EXPECT_NEAR(radial_from_msg1(*Msg1Radial::read(msg1_payload({0, 65445}))).elevation, -0.5f, 0.01f);

    // An elevation number of 300 and an azimuth number of 40000 both come out as 0, as does the
    // azimuth spacing. Day 15000 at 43,200,500 ms is noon on 2011-01-25 plus 500 ms.
    Msg1Fields odd;
    odd.elevation_number = 300;
    odd.azimuth_number = 40000;
    const Radial r = radial_from_msg1(*Msg1Radial::read(msg1_payload(odd)));
    EXPECT_EQ(r.elevation_number, 0);
    EXPECT_EQ(r.azimuth_number, 0);
    EXPECT_EQ(r.azimuth_spacing, 0);
    ASSERT_TRUE(r.collection_time);
    EXPECT_EQ(r.collection_time->format_iso_seconds(), "2011-01-25T12:00:00Z");
    EXPECT_EQ(r.collection_time->nanoseconds(), 500'000'000u);
}

// Metre ranges become kilometres: -500 gives -0.5 and the Doppler -375 gives -0.375. A negative
// interval of -1000 gives a gate interval of 0. Reflectivity and width always use scale 2;
// velocity resolution 4 gives scale 1 with offset 129, while the default resolution 2 gives scale
// 2.
TEST(Msg1Conversion, FixedScalesAndSignedFirstGates) {
    Msg1Fields f;
    f.surveillance_range = -500;
    f.surveillance_interval = -1000;
    f.velocity_resolution = 4;
    const Radial r = radial_from_msg1(*Msg1Radial::read(msg1_payload(f)));
    const auto& ref = *r.moments[index_of(MomentKind::Reflectivity)];
    EXPECT_EQ(ref.first_gate_km, -0.5f);
    EXPECT_EQ(ref.gate_interval_km, 0.0f);
    EXPECT_EQ(ref.scale, 2.0f);
    EXPECT_EQ(ref.offset, 66.0f);
    EXPECT_EQ(ref.data_word_size, 8);
    EXPECT_EQ(ref.gate_count, 460);
    const auto& vel = *r.moments[index_of(MomentKind::Velocity)];
    EXPECT_EQ(vel.first_gate_km, -0.375f);
    EXPECT_EQ(vel.gate_interval_km, 0.25f);
    EXPECT_EQ(vel.scale, 1.0f);
    EXPECT_EQ(vel.offset, 129.0f);
    const auto& width = *r.moments[index_of(MomentKind::SpectrumWidth)];
    EXPECT_EQ(width.scale, 2.0f);
    EXPECT_EQ(radial_from_msg1(*Msg1Radial::read(msg1_payload({}))).moments[1]->scale, 2.0f);
}

TEST(CollectionTime, DayOneIsTheEpochAndMillisecondsStayInTheDay) {
    // Day 1 at 0 ms is Unix time 0, the same point the header-time test treats as UtcDateTime{}.
    EXPECT_EQ(nexrad_collection_time(1, 0)->unix_seconds(), 0);
    const auto late = nexrad_collection_time(15000, 86'399'999);
    EXPECT_EQ(late->format_iso_seconds(), "2011-01-25T23:59:59Z");
    EXPECT_EQ(late->nanoseconds(), 999'000'000u);
    // Legacy dates and times are signed: the remainder's magnitude gives the fraction.
    const auto before = nexrad_collection_time(1, -1500);
    // -1500 ms truncates to -1 s with remainder -500, whose magnitude becomes 500,000,000 ns.
    EXPECT_EQ(before->unix_seconds(), -1);
    EXPECT_EQ(before->nanoseconds(), 500'000'000u);
}

}  // namespace
}  // namespace vorlan::nexrad
