// Header stage of an IRIS RAW file: layout choice, the length checks and
// their order, YMDS times, fixed texts and the task's derived values.
#include <gtest/gtest.h>

#include <cmath>

#include "backends/sigmet/fields.hpp"
#include "backends/sigmet/sigmet_file.hpp"
#include "backends/sigmet/task_configuration.hpp"
#include "backends/sigmet/tests/iris_fixture.hpp"

namespace vorlan::sigmet {
namespace {

using testing::IrisFile;
using testing::parse_under_budget;
using testing::TASK;

// Returns a zero-filled buffer of `size` bytes that starts with `values`; `values` must not be
// longer than `size`.
std::vector<std::byte> bytes_of(std::initializer_list<unsigned> values, std::size_t size) {
    std::vector<std::byte> bytes(size);
    std::size_t i = 0;
    for (unsigned value : values) bytes[i++] = std::byte(value);
    return bytes;
}

// The offset is checked only for MalformedRecord, the kind whose number carries the record offset.
void expect_error(const Result<SigmetFile>& parsed, ErrorKind kind, std::uint64_t offset, const std::string& text) {
    ASSERT_FALSE(parsed.ok());
    EXPECT_EQ(parsed.error().kind, kind);
    EXPECT_EQ(parsed.error().text, text);
    if (kind == ErrorKind::MalformedRecord) {
        EXPECT_EQ(parsed.error().number, offset);
    }
}

TEST(SigmetHeaders, LengthAndIdentifierChecksComeInOrder) {
    // 11 bytes cannot hold the 12-byte STRUCTURE_HEADER.
    expect_error(parse_under_budget(bytes_of({0x17, 0}, 11)).file, ErrorKind::MalformedRecord, 0,
                 "file too short for STRUCTURE_HEADER");
    // 12 bytes with identifier 23 pass the header check but then fail the ingest header fit.
    expect_error(parse_under_budget(bytes_of({0x17, 0}, 12)).file, ErrorKind::MalformedRecord, 0,
                 "INGEST_HEADER does not fit in file");
    // 0xFFFF is read as the signed identifier −1; this file is also 12 bytes, so the identifier is
    // checked before any fit.
    expect_error(parse_under_budget(bytes_of({0xFF, 0xFF}, 12)).file, ErrorKind::InvalidFormat, 0,
                 "unexpected structure_identifier -1; expected 23 (INGEST_HEADER) or 27 (PRODUCT_HDR)");
    // Identifier 27 puts the ingest header at 6144; 6635 bytes leave 491 bytes there, one short of
    // the 492 the fit needs.
    expect_error(parse_under_budget(bytes_of({0x1B, 0}, 6635)).file, ErrorKind::MalformedRecord, 6144,
                 "INGEST_HEADER does not fit in file");
    // With exactly 492 bytes at 6144 the fit passes, and the identifier 24 found there is
    // rejected.
    auto product_first = bytes_of({0x1B, 0}, 6636);
    product_first[6144] = std::byte{0x18};
    expect_error(parse_under_budget(product_first).file, ErrorKind::InvalidFormat, 0,
                 "expected INGEST_HEADER (id=23) at offset 6144, got id=24");

    IrisFile cut;
    // 2383 bytes end one byte before 492 + 1892 = 2384, the end of the task configuration's
    // required part, so the error names offset 492.
    cut.bytes().resize(2383);
    expect_error(parse_under_budget(cut.bytes()).file, ErrorKind::MalformedRecord, 492,
                 "TASK_CONFIGURATION does not fit in file");
    // An invalid volume start is found before the task configuration is missed.
    cut.put_ymds(12 + 88, 2023, 2, 30, 0, 0);
    // The date error carries offset 0.
    expect_error(parse_under_budget(cut.bytes()).file, ErrorKind::MalformedRecord, 0, "invalid YMDS date: 2023-2-30");
}

TEST(SigmetHeaders, ProductHeaderLayoutReadsTheIngestHeaderAfterIt) {
    IrisFile ingest;
    std::vector<std::byte> file(6144);
    file[0] = std::byte{0x1B};
    // The ingest record follows a 6144-byte product header whose only nonzero byte is identifier
    // 27.
    file.insert(file.end(), ingest.bytes().begin(), ingest.bytes().end());
    const auto walked = parse_under_budget(file);
    const Result<SigmetFile>& parsed = walked.file;
    ASSERT_TRUE(parsed.ok()) << parsed.error().display();
    EXPECT_EQ(parsed->site_name, "SITE");
    EXPECT_TRUE(parsed->sweeps.empty());  // no raw data record at 12288
}

TEST(SigmetHeaders, IngestFieldsAndDerivedTaskValues) {
    const auto walked = parse_under_budget(IrisFile().bytes());
    const Result<SigmetFile>& parsed = walked.file;
    ASSERT_TRUE(parsed.ok()) << parsed.error().display();
    EXPECT_EQ(parsed->iris_version, "8.12");
    EXPECT_EQ(parsed->task_name, "TASK");
    // 0x20000000 is an eighth of a 32-bit turn, 45 degrees, and its negation gives −45.
    EXPECT_DOUBLE_EQ(parsed->latitude_deg, 45.0);
    EXPECT_DOUBLE_EQ(parsed->longitude_deg, -45.0);
    // The altitude word 12345 is read as centimetres.
    EXPECT_DOUBLE_EQ(parsed->altitude_m, 123.45);
    EXPECT_EQ(parsed->volume_start.unix_seconds(), 1704157200);  // 2024-01-02T01:00:00Z
    EXPECT_EQ(parsed->scan_mode_code, 0);
    EXPECT_EQ(parsed->prf_hz, 1000.0f);
    // PRF 1000 Hz times wavelength 533 hundredths of a cm, over 40000, gives 13.325 m/s, a quarter
    // of 1000 × 0.0533 m.
    EXPECT_EQ(parsed->nyquist_velocity_mps, (1000.0f * 533.0f) / 40000.0f);
    // The float32 speed of light over 2·PRF gives 149896.224 m.
    EXPECT_EQ(parsed->unambiguous_range_m, 299792448.0f / 2000.0f);
    // 4 gates from 100000 cm in steps of 25000 cm.
    EXPECT_EQ(parsed->ranges, (std::vector<float>{1000.0f, 1250.0f, 1500.0f, 1750.0f}));
}

TEST(SigmetHeaders, AltitudeScanModeAndPrfRules) {
    struct Case {
        std::int32_t altitude_cm;
        std::uint16_t antenna_scan_mode;
        std::int32_t prf;
        double altitude_m;
        std::uint16_t scan_mode_code;
        float nyquist;
        float unambiguous_range;
    };
    // A zero altitude word falls back to the two i16 words at 12 + 176 and 12 + 178, giving 100 +
    // 20 = 120 m, while a nonzero word wins. Modes 1 and 4 give code 0, mode 2 gives 1, and any
    // other mode gives 2. A PRF of 0 or below gives Nyquist 0 and uses the last bin, 175000 cm =
    // 1750 m, as the range.
    const Case cases[] = {
        {12345, 4, 0, 123.45, 0, 0.0f, 1750.0f},
        {0, 2, -5, 120.0, 1, 0.0f, 1750.0f},
        {0, 1, 1000, 120.0, 0, 13.325f, 149896.224f},
        {0, 3, 1000, 120.0, 2, 13.325f, 149896.224f},
        {0, 7, 1000, 120.0, 2, 13.325f, 149896.224f},
        {0, 0, 1000, 120.0, 2, 13.325f, 149896.224f},
    };
    for (const Case& c : cases) {
        IrisFile file;
        file.put<std::int16_t>(12 + 176, 100).put<std::int16_t>(12 + 178, 20).put(12 + 188, c.altitude_cm);
        file.put(TASK + 932, c.antenna_scan_mode).put(TASK + 268, c.prf);
        const auto walked = parse_under_budget(file.bytes());
        const Result<SigmetFile>& parsed = walked.file;
        ASSERT_TRUE(parsed.ok()) << parsed.error().display();
        SCOPED_TRACE(c.antenna_scan_mode);
        EXPECT_DOUBLE_EQ(parsed->altitude_m, c.altitude_m);
        EXPECT_EQ(parsed->scan_mode_code, c.scan_mode_code);
        // A negative PRF is stored as 0.
        EXPECT_EQ(parsed->prf_hz, std::max(0.0f, static_cast<float>(c.prf)));
        EXPECT_EQ(parsed->nyquist_velocity_mps, c.nyquist);
        EXPECT_EQ(parsed->unambiguous_range_m, c.unambiguous_range);
    }
}

TEST(SigmetHeaders, NegativeSweepCountWalksNothing) {
    IrisFile file;
    // −3 sweeps clamp to 0, so the sweep record written afterwards is never walked.
    file.put<std::int16_t>(TASK + 938, -3).begin_sweep(1, {{}}).ray(0, 0, 0, 0, {100, 100});
    const auto walked = parse_under_budget(file.bytes());
    const Result<SigmetFile>& parsed = walked.file;
    ASSERT_TRUE(parsed.ok()) << parsed.error().display();
    EXPECT_TRUE(parsed->sweeps.empty());
}

TEST(SigmetFields, YmdsTimes) {
    struct Case {
        std::int16_t year, month, day;
        std::int32_t seconds;
        std::uint16_t milliseconds;
        std::int64_t unix_seconds;
        std::uint32_t nanoseconds;
    };
    // Year 0 and month −1 both give the epoch without an error. Only the low 10 bits of the
    // milliseconds count: 0x0C64 keeps 100, and 1023 becomes 1 s and 23 ms. Seconds may be
    // negative or run past a day: −1 lands one second before midnight, and 172800 lands two days
    // on.
    const Case cases[] = {
        {0, 5, 5, 999, 999, 0, 0},                          // year 0: the epoch, whatever else
        {2024, -1, 5, 0, 0, 0, 0},
        {2024, 1, 2, 0, 0x0C64, 1704153600, 100'000'000},  // only the low 10 bits count
        {2024, 1, 2, 0, 1023, 1704153601, 23'000'000},     // 1000..1023 carry a second
        {2024, 1, 2, -1, 0, 1704153599, 0},                // before midnight
        {2024, 1, 2, 86400 * 2, 0, 1704326400, 0},
    };
    for (const Case& c : cases) {
        IrisFile field;
        field.put_ymds(0, c.year, c.month, c.day, c.seconds, c.milliseconds);
        ByteCursor cursor(std::span(field.bytes()).first(12));
        auto time = read_ymds_time(cursor);
        ASSERT_TRUE(time.ok()) << time.error().display();
        EXPECT_EQ(time->unix_seconds(), c.unix_seconds);
        EXPECT_EQ(time->nanoseconds(), c.nanoseconds);
        // A successful read consumes exactly the 12-byte field.
        EXPECT_EQ(cursor.offset(), 12u);
    }
    const std::vector<std::byte> short_field(11);
    ByteCursor cursor(short_field);
    auto time = read_ymds_time(cursor);
    ASSERT_FALSE(time.ok());
    // A field one byte short fails as an I/O error and leaves the cursor with nothing remaining.
    EXPECT_EQ(time.error().display(), "I/O error: failed to fill whole buffer");
    EXPECT_EQ(cursor.remaining(), 0u);
}

TEST(SigmetFields, FixedTextStopsAtNulAndTrimsTrailingWhiteSpace) {
    const auto text_of = [](std::string_view raw) {
        return read_fixed_text(std::as_bytes(std::span(raw.data(), raw.size())));
    };
    EXPECT_EQ(text_of(std::string_view("                ")), "");
    EXPECT_EQ(text_of(std::string_view("\0\0\0\0", 4)), "");
    // Text stops at the first NUL and drops trailing space and tab, but keeps the leading spaces.
    EXPECT_EQ(text_of(std::string_view("  Radar \t\0junk", 14)), "  Radar");
    // Trailing multi-byte white space is trimmed as well.
    EXPECT_EQ(text_of("Site\xC2\xA0\xE3\x80\x80"), "Site");
    // The invalid byte 0xFF becomes the replacement character U+FFFD.
    EXPECT_EQ(text_of("a\xFF"), "a\xEF\xBF\xBD");
}

TEST(SigmetFields, MaskTypesAndGateRanges) {
    // Word n holds the types 32n..32n+31: bits 0 and 9 of word 0, bit 31 of word 1 (63), bit 2 of
    // word 2 (66) and bit 31 of word 3 (127).
    EXPECT_EQ(data_mask_types({0x1u | 0x200u, 0x80000000u, 0x4u, 0x80000000u}),
              (std::vector<std::uint8_t>{0, 9, 63, 66, 127}));
    const auto ranges = gate_ranges(0.1f, 0.3f, 3);
    // The expected values use the same float operations, i·step + first, so exact equality holds.
    EXPECT_EQ(ranges, (std::vector<float>{0.1f, 0.3f + 0.1f, 2.0f * 0.3f + 0.1f}));
}

}  // namespace
}  // namespace vorlan::sigmet
