// Small IRIS RAW files built in code: an ingest header record with the task
// configuration fields the reader uses, then raw data records written word
// by word with a record header at every 6144-byte boundary.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "backends/sigmet/sigmet_file.hpp"
#include "util/grid_budget.hpp"

namespace vorlan::sigmet::testing {

inline constexpr std::size_t RECORD = 6144;
inline constexpr std::size_t TASK = 492;  // task configuration offset in the ingest header

struct DataHeaderSpec {
    std::uint16_t data_type = 2;
    std::int16_t bits_per_bin = 8;
    std::int16_t rays_per_360 = 4;
    std::uint16_t rays_written = 0;  // 0: not given
    std::uint16_t fixed_angle = 0x0100;  // 1.40625 degrees
    std::array<std::int16_t, 3> ymd = {2024, 1, 2};
    std::int32_t seconds = 3600;
};

class IrisFile {
public:
    // Ingest header first (identifier 23): site "SITE", 2 sweeps, 4 bins of
    // 250 m from 1 km, PRF 1000 Hz, wavelength 5.33 cm, PPI full circle,
    // data type DB_DBZ recorded.
    IrisFile() : bytes_(RECORD) {
        put<std::int16_t>(0, 23);
        put_ymds(12 + 88, 2024, 1, 2, 3600, 0);
        put_text(12 + 124, "8.12");
        put_text(12 + 150, "SITE");
        put<std::int32_t>(12 + 168, 0x20000000);  // 45 degrees
        put<std::int32_t>(12 + 172, -0x20000000);
        put<std::int32_t>(12 + 188, 12345);
        set_data_types({2});
        put<std::int32_t>(TASK + 268, 1000);
        put<std::int32_t>(TASK + 772, 100000);
        put<std::int32_t>(TASK + 776, 175000);
        put<std::uint16_t>(TASK + 782, 4);
        put<std::int32_t>(TASK + 788, 25000);
        put<std::uint16_t>(TASK + 932, 4);
        put<std::int16_t>(TASK + 938, 2);
        put<std::int32_t>(TASK + 1252, 533);
        put_text(TASK + 1576, "TASK");
    }

    template <class T>
    IrisFile& put(std::size_t offset, T value) {
        if (bytes_.size() < offset + sizeof(T)) bytes_.resize(offset + sizeof(T));
        std::memcpy(bytes_.data() + offset, &value, sizeof(T));
        return *this;
    }
    IrisFile& put_text(std::size_t offset, std::string_view text) {
        for (std::size_t i = 0; i < text.size(); ++i) put<char>(offset + i, text[i]);
        return *this;
    }
    IrisFile& put_ymds(std::size_t offset, std::int16_t year, std::int16_t month, std::int16_t day,
                       std::int32_t seconds, std::uint16_t milliseconds) {
        return put(offset, seconds).put(offset + 4, milliseconds).put(offset + 6, year).put(offset + 8, month).put(
            offset + 10, day);
    }
    IrisFile& set_data_types(const std::vector<unsigned>& types) {
        for (std::size_t offset : {136, 140, 144, 148, 152}) put<std::uint32_t>(TASK + offset, 0);
        constexpr std::array<std::size_t, 4> words = {136, 144, 148, 152};
        for (unsigned type : types) {
            const std::size_t at = TASK + words[type / 32];
            std::uint32_t word;
            std::memcpy(&word, bytes_.data() + at, 4);
            put<std::uint32_t>(at, word | (1u << (type % 32)));
        }
        return *this;
    }

    // Pads to the next record and opens a sweep there: record header with
    // `sweep_number`, then one data header per DataHeaderSpec.
    IrisFile& begin_sweep(std::int16_t sweep_number, std::initializer_list<DataHeaderSpec> headers) {
        return begin_sweep(sweep_number, std::vector<DataHeaderSpec>(headers));
    }
    IrisFile& begin_sweep(std::int16_t sweep_number, const std::vector<DataHeaderSpec>& headers) {
        pad_to_record();
        const std::size_t record = bytes_.size();
        bytes_.resize(record + 12);
        put<std::int16_t>(record + 2, sweep_number);
        for (const DataHeaderSpec& h : headers) {
            const std::size_t at = bytes_.size();
            bytes_.resize(at + 76);
            put_ymds(at + 12, h.ymd[0], h.ymd[1], h.ymd[2], h.seconds, 0);
            put(at + 26, h.rays_per_360).put(at + 32, h.rays_written).put(at + 34, h.fixed_angle);
            put(at + 36, h.bits_per_bin).put(at + 38, h.data_type);
        }
        return *this;
    }

    // Appends raw words, stepping over a record header at every boundary.
    IrisFile& words(std::initializer_list<std::uint16_t> values) {
        for (std::uint16_t value : values) {
            if (bytes_.size() % RECORD == 0) bytes_.resize(bytes_.size() + 12);
            put(bytes_.size(), value);
        }
        return *this;
    }
    IrisFile& words(const std::vector<std::uint16_t>& values) {
        for (std::uint16_t value : values) words({value});
        return *this;
    }

    // One ray as a single literal run: azimuth start / elevation / azimuth
    // end words, bins count, time offset, then `bins`, then the end code 1.
    IrisFile& ray(std::uint16_t azimuth_start, std::uint16_t elevation, std::uint16_t azimuth_end,
                  std::uint16_t time_s, const std::vector<std::uint16_t>& bins) {
        std::vector<std::uint16_t> run = {static_cast<std::uint16_t>(0x8000u | (6 + bins.size())), azimuth_start,
                                          elevation, azimuth_end, elevation, static_cast<std::uint16_t>(bins.size()),
                                          time_s};
        run.insert(run.end(), bins.begin(), bins.end());
        run.push_back(1);
        return words(run);
    }

    IrisFile& pad_to_record() {
        bytes_.resize((bytes_.size() + RECORD - 1) / RECORD * RECORD);
        return *this;
    }

    std::vector<std::byte>& bytes() { return bytes_; }

private:
    std::vector<std::byte> bytes_;
};

// Writes `bytes` to <folder>/<name> and answers the path.
inline std::string write_temp(const std::filesystem::path& folder, const std::string& name,
                              const std::vector<std::byte>& bytes) {
    std::filesystem::create_directories(folder);
    const auto path = folder / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path.string();
}

// A file parsed with the budget its sweeps are charged to, kept as long as they are.
struct ParsedUnderBudget {
    std::unique_ptr<GridBudget> budget;
    Result<SigmetFile> file;
};

// `bytes` parsed under a read's budget of their size.
inline ParsedUnderBudget parse_under_budget(std::span<const std::byte> bytes) {
    auto budget = std::make_unique<GridBudget>(RADAR_GRID_BOUND, bytes.size());
    auto file = parse_sigmet_file(bytes, *budget);
    return ParsedUnderBudget{std::move(budget), std::move(file)};
}

}  // namespace vorlan::sigmet::testing
