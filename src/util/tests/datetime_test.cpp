/*
 * Checks UtcDateTime and its calendar helpers: the day count from 1970 and back across negative,
 * zero and five-digit years, which civil fields and Unix seconds are accepted, microsecond
 * truncation in epoch_seconds, ISO formatting with signed wide years, and RFC 3339 parsing with
 * offsets folded into UTC.
 */
#include "util/datetime.hpp"

#include <gtest/gtest.h>

namespace vorlan {
namespace {

// Builds a time that the case tables take as valid; an invalid one is reported against its date
// and comes back as a default UtcDateTime, so the comparison that uses it fails instead of the
// test dereferencing an empty optional.
UtcDateTime at(std::int64_t year, unsigned month, unsigned day, unsigned hour = 0, unsigned minute = 0,
               unsigned second = 0, std::uint32_t nanosecond = 0) {
    auto t = UtcDateTime::from_civil({year, month, day, hour, minute, second, nanosecond});
    EXPECT_TRUE(t.has_value()) << year << "-" << month << "-" << day;
    return t.value_or(UtcDateTime{});
}

TEST(UtcDateTime, CivilRoundTripsAcrossTheCalendar) {
    // Days follow the proleptic Gregorian calendar with a year 0 that is a leap year: 2000-02-29
    // is 10957 + 31 + 28 = 11016, and -0001-01-01 is 366 + 365 days before 0001-01-01 (-719162),
    // which is -719893. 2262-04-12 is day 106752, just past the end of a signed 64-bit count of
    // nanoseconds from 1970.
    struct Case {
        std::int64_t year;
        unsigned month, day;
        std::int64_t days_since_epoch;
    } cases[] = {
        {1970, 1, 1, 0},          {1969, 12, 31, -1},      {2000, 2, 29, 11016},   {1900, 3, 1, -25508},
        {1, 1, 1, -719162},       {0, 12, 31, -719163},    {0, 2, 29, -719469}, {-1, 1, 1, -719893},
        {9999, 12, 31, 2932896},  {10000, 1, 1, 2932897},  {2262, 4, 12, 106752},  {2263, 1, 1, 107016},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.year);
        EXPECT_EQ(days_from_civil(c.year, c.month, c.day), c.days_since_epoch);
        std::int64_t year = 0;
        unsigned month = 0, day = 0;
        // Each case goes both ways: from the date to the day count, then from the count back to
        // the same year, month and day.
        civil_from_days(c.days_since_epoch, year, month, day);
        EXPECT_EQ(year, c.year);
        EXPECT_EQ(month, c.month);
        EXPECT_EQ(day, c.day);
    }
}

TEST(UtcDateTime, RejectsImpossibleDates) {
    EXPECT_FALSE(UtcDateTime::from_civil({1900, 2, 29, 0, 0, 0, 0}));  // 1900 is not a leap year
    EXPECT_TRUE(UtcDateTime::from_civil({2000, 2, 29, 0, 0, 0, 0}));
    EXPECT_TRUE(UtcDateTime::from_civil({2024, 2, 29, 0, 0, 0, 0}));
    EXPECT_FALSE(UtcDateTime::from_civil({2023, 2, 29, 0, 0, 0, 0}));
    EXPECT_FALSE(UtcDateTime::from_civil({2023, 4, 31, 0, 0, 0, 0}));
    EXPECT_FALSE(UtcDateTime::from_civil({2023, 13, 1, 0, 0, 0, 0}));
    EXPECT_FALSE(UtcDateTime::from_civil({2023, 1, 0, 0, 0, 0, 0}));
    EXPECT_FALSE(UtcDateTime::from_civil({2023, 1, 1, 24, 0, 0, 0}));
    EXPECT_FALSE(UtcDateTime::from_civil({2023, 1, 1, 0, 0, 0, 1'000'000'000}));
    // INT64_MAX seconds is refused on its own, and a whole second of nanoseconds, which would
    // carry one more second onto it, is refused as well.
    EXPECT_FALSE(UtcDateTime::from_unix(INT64_MAX, 0));
    EXPECT_FALSE(UtcDateTime::from_unix(INT64_MAX, 1'000'000'000));
}

TEST(EpochSeconds, TruncatesToWholeMicroseconds) {
    // 1,300,000,000 s and 500,999,999 ns come out as 1300000000.500999: the last 999 ns, below a
    // microsecond, are dropped rather than rounded up to .501.
    EXPECT_EQ(epoch_seconds(*UtcDateTime::from_unix(1'300'000'000, 500'999'999)), 1'300'000'000'500'999 / 1e6);
    EXPECT_EQ(epoch_seconds(*UtcDateTime::from_unix(0, 0)), 0.0);
}

TEST(UtcDateTime, UnixSecondsNormaliseNanoseconds) {
    // Nanoseconds outside 0 to 999,999,999 borrow from the seconds: 10 s less 1 ns is 9 s and
    // 999,999,999 ns, and -1 s plus half a second is 1969-12-31T23:59:59.5.
    const auto t = UtcDateTime::from_unix(10, -1);
    ASSERT_TRUE(t);
    EXPECT_EQ(t->unix_seconds(), 9);
    EXPECT_EQ(t->nanoseconds(), 999'999'999u);
    const auto before_epoch = UtcDateTime::from_unix(-1, 500'000'000);
    ASSERT_TRUE(before_epoch);
    const auto c = before_epoch->civil();
    EXPECT_EQ(c.year, 1969);
    EXPECT_EQ(c.second, 59u);
    EXPECT_EQ(c.nanosecond, 500'000'000u);
    EXPECT_LT(*before_epoch, at(1970, 1, 1));
}

TEST(UtcDateTime, FormatsIsoSecondsWithSignedWideYears) {
    struct Case {
        UtcDateTime time;
        const char* text;
    } cases[] = {
        {at(2016, 6, 1, 15, 0, 25, 999'999'999), "2016-06-01T15:00:25Z"},  // fraction dropped, not rounded
        {at(1970, 1, 1), "1970-01-01T00:00:00Z"},
        {at(1, 1, 1, 1, 2, 3), "0001-01-01T01:02:03Z"},
        {at(0, 2, 29), "0000-02-29T00:00:00Z"},
        {at(-1, 12, 31, 23, 59, 59), "-0001-12-31T23:59:59Z"},
        {at(-12345, 1, 1), "-12345-01-01T00:00:00Z"},
        {at(9999, 12, 31, 23, 59, 59), "9999-12-31T23:59:59Z"},
        {at(10000, 1, 1), "+10000-01-01T00:00:00Z"},
        {at(2262, 4, 12, 0, 0, 0), "2262-04-12T00:00:00Z"},
        {at(300000, 7, 4), "+300000-07-04T00:00:00Z"},
    };
    // Years 0 to 9999 take four zero-padded digits; earlier years add a minus sign and later ones
    // a plus sign, each with as many digits as they need.
    for (const auto& c : cases) EXPECT_EQ(c.time.format_iso_seconds(), c.text);
}

TEST(UtcDateTime, ParsesRfc3339IntoUtc) {
    struct Case {
        const char* text;
        UtcDateTime time;
    } cases[] = {
        {"2008-09-14T18:28:34Z", at(2008, 9, 14, 18, 28, 34)},
        {"2008-09-14T20:28:34+02:00", at(2008, 9, 14, 18, 28, 34)},
        {"2008-09-14T12:58:34-05:30", at(2008, 9, 14, 18, 28, 34)},
        {"2008-09-14t18:28:34z", at(2008, 9, 14, 18, 28, 34)},
        {"2008-09-14 18:28:34Z", at(2008, 9, 14, 18, 28, 34)},
        {"2021-10-11T20:17:33.023Z", at(2021, 10, 11, 20, 17, 33, 23'000'000)},
        {"2021-10-11T20:17:33.1234567891Z", at(2021, 10, 11, 20, 17, 33, 123'456'789)},
        {"2000-01-01T00:30:00+01:00", at(1999, 12, 31, 23, 30, 0)},
        {"2016-12-31T23:59:60Z", at(2016, 12, 31, 23, 59, 59, 999'999'999)},
        {"0000-01-01T00:00:00Z", at(0, 1, 1)},
        {"9999-12-31T23:59:59-01:00", at(10000, 1, 1, 0, 59, 59)},
    };
    // Offsets are subtracted to reach UTC (20:28:34+02:00 is 18:28:34, and 12:58:34-05:30 gains 5
    // h 30 min) and may carry into another year; fraction digits past the ninth are cut; a leap
    // second 60 is held at the last nanosecond of its minute.
    for (const auto& c : cases) {
        const auto parsed = UtcDateTime::parse_rfc3339(c.text);
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(*parsed, c.time) << c.text;
    }
}

TEST(UtcDateTime, RejectsTextThatIsNotRfc3339) {
    for (const char* text : {
             "2008-09-14T18:28:34",       // no zone
             "2008-09-14",                // no time
             "2008-09-14T18:28Z",         // no seconds
             "2008-9-14T18:28:34Z",       // one-digit month
             "08-09-14T18:28:34Z",        // two-digit year
             "2008-09-14T18:28:34.Z",     // empty fraction
             "2008-09-14T18:28:34+0200",  // offset without colon
             "2008-09-14T18:28:34+24:00", // offset hour out of range
             "2008-02-30T00:00:00Z",      // no such day
             "2008-09-14T24:00:00Z",
             "2008-09-14T18:60:00Z",
             "2008-09-14T18:28:61Z",
             "2008-09-14T18:28:34Z ",  // trailing blank
             " 2008-09-14T18:28:34Z",
             "",
         })
        EXPECT_FALSE(UtcDateTime::parse_rfc3339(text)) << '"' << text << '"';
}

}  // namespace
}  // namespace vorlan
