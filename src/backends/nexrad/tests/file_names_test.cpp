/*
 * Table-driven checks of two file-name predicates, each failure printing its path.
 * station_from_file_name returns the four-letter station only for archive names made of station,
 * eight-digit date, underscore, six-digit time and an optional _V with two digits.
 * is_level2_file_name also accepts real-time chunk names.
 */
#include <gtest/gtest.h>

#include "backends/nexrad/file_names.hpp"

namespace vorlan::nexrad {
namespace {

TEST(StationFromFileName, AcceptsOnlyTheTwoArchiveForms) {
    struct Case {
        const char* path;
        std::optional<std::string> station;
    };
    // Trailing '/' and '/.' are looked through but '..' is not; a .gz suffix, lowercase letters, a
    // digit in the station, a letter in the date, or the '<bytes>' and '<chunks>' labels all give
    // no station.
    const Case cases[] = {
        {"KTLX20130520_201643_V06", "KTLX"},
        {"KTLX20130520_201643", "KTLX"},
        {"/data/radar/KLBB20160601_150025_V06", "KLBB"},
        {"data/KLBB20160601_150025_V06/", "KLBB"},
        {"data/KLBB20160601_150025_V06/.", "KLBB"},
        {"KTLX20130520_201643_V06.gz", std::nullopt},
        {"ktlx20130520_201643_V06", std::nullopt},
        {"KTLX20130520-201643_V06", std::nullopt},
        {"KTLX20130520_201643_X06", std::nullopt},
        {"KTLX20130520_201643_V6", std::nullopt},
        {"KTL120130520_201643", std::nullopt},
        {"KTLX2013052a_201643", std::nullopt},
        {"KJKL_20240227_102059", std::nullopt},
        {"KTLX20130520_201643_V06/..", std::nullopt},
        {"/", std::nullopt},
        {"", std::nullopt},
        {"<bytes>", std::nullopt},
        {"<chunks>", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(station_from_file_name(c.path), c.station) << c.path;
}

TEST(IsLevel2FileName, ArchiveAndChunkNames) {
    struct Case {
        const char* path;
        bool expected;
    };
    const Case cases[] = {
        {"KTLX20130520_201643_V06", true},
        {"chunks/20210729-123848-001-S", true},
        {"20210729-123848-002-I", true},
        {"20210729-123848-094-E", true},
        {"20210729-123848-094-X", false},
        {"20210729-123848-94-E", false},
        {"20210729_123848-094-E", false},
        {"20210729-123848-094-E.gz", false},
        {"volume.ar2v", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_level2_file_name(c.path), c.expected) << c.path;
}

}  // namespace
}  // namespace vorlan::nexrad
