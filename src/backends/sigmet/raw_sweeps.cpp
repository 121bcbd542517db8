// The sweep walk. Ray words: 0 azimuth at start, 1 elevation at start, 2
// azimuth at end, 3 elevation at end, 4 bins, 5 seconds since the sweep
// start, then the bins; angles are binary (degrees = word x 360 / 65536).
#include "backends/sigmet/raw_sweeps.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "backends/common/byte_cursor.hpp"
#include "backends/sigmet/data_types.hpp"
#include "backends/sigmet/fields.hpp"
#include "backends/sigmet/product_header.hpp"
#include "backends/sigmet/record_words.hpp"

namespace vorlan::sigmet {
namespace {

constexpr std::uint64_t DATA_HEADER_BYTES = 76;
// INGEST_DATA_HEADER fields.
constexpr std::uint64_t START_TIME = 12;     // YMDS
constexpr std::uint64_t RAYS_PER_360 = 26;   // i16
constexpr std::uint64_t RAYS_WRITTEN = 32;   // u16
constexpr std::uint64_t FIXED_ANGLE = 34;    // u16 binary angle
constexpr std::uint64_t BITS_PER_BIN = 36;   // i16
constexpr std::uint64_t DATA_TYPE = 38;      // u16, low byte used
constexpr std::size_t RAY_HEADER_WORDS = 6;
constexpr std::uint16_t END_OF_RAY = 1;
// Slots of a sweep whose first data header is missing.
constexpr std::size_t DEFAULT_SLOTS = 360;

struct DataHeader {
    UtcDateTime start_time;
    std::int16_t rays_per_360;
    std::uint16_t rays_written;
    float fixed_angle_deg;
    std::int16_t bits_per_bin;
    std::uint16_t data_type;
};

float binary_angle_16(std::uint16_t word) { return static_cast<float>(word * 360.0 / 65536.0); }

Result<DataHeader> read_data_header(ByteCursor header) {
    ByteCursor time_field = header;
    (void)time_field.skip(START_TIME);
    VORLAN_TRY_ASSIGN(start_time, read_ymds_time(time_field));
    return DataHeader{start_time,
                      field_at<std::int16_t>(header, RAYS_PER_360),
                      field_at<std::uint16_t>(header, RAYS_WRITTEN),
                      binary_angle_16(field_at<std::uint16_t>(header, FIXED_ANGLE)),
                      field_at<std::int16_t>(header, BITS_PER_BIN),
                      field_at<std::uint16_t>(header, DATA_TYPE)};
}

// The data headers that lie wholly inside the file, at most one per type.
Result<std::vector<DataHeader>> read_data_headers(std::span<const std::byte> file, std::uint64_t record,
                                                  std::size_t type_count) {
    std::vector<DataHeader> headers;
    for (std::size_t t = 0; t < type_count; ++t) {
        const std::uint64_t at = record + RECORD_HEADER_BYTES + DATA_HEADER_BYTES * t;
        if (at + DATA_HEADER_BYTES > file.size()) break;
        VORLAN_TRY_ASSIGN(header, read_data_header(ByteCursor(file.subspan(at, DATA_HEADER_BYTES))));
        headers.push_back(header);
    }
    return headers;
}

// The centre of a ray's start and end angles, across 0 where they lie on
// either side of it, in [0, 360).
float centre_angle(std::uint16_t start_word, std::uint16_t end_word) {
    const float start = binary_angle_16(start_word);
    float end = binary_angle_16(end_word);
    if (std::fabs(end - start) > 180.0f) end += start > end ? 360.0f : -360.0f;
    float centre = std::fmod((end + start) * 0.5f, 360.0f);
    if (centre < 0.0f) centre += 360.0f;
    return centre;
}

// Elevations below the horizon are angles near 360; over-the-top RHI rays
// reach past 90 and stay as they are.
float signed_angle(float angle_deg) { return angle_deg > 180.0f ? angle_deg - 360.0f : angle_deg; }

// A negative count is corrupt; it gets no slots rather than a huge allocation.
std::size_t rays_per_360(const DataHeader& header) {
    return static_cast<std::size_t>(std::max<std::int16_t>(header.rays_per_360, 0));
}

bool counts_rays_written(const DataHeader& header) {
    return header.rays_written > 0 && header.rays_written <= rays_per_360(header);
}

// One slot per ray written where the header counts them, else per ray of 360 degrees.
std::size_t slot_count(const DataHeader& header) {
    return counts_rays_written(header) ? header.rays_written : rays_per_360(header);
}

// The sweep number of the record at `record`, whose header lies inside `file`.
std::int16_t sweep_number_at(std::span<const std::byte> file, std::uint64_t record) {
    return field_at<std::int16_t>(ByteCursor(file.subspan(record)), RECORD_SWEEP_NUMBER);
}

// What one ray position of the stream held.
enum class RayPosition { NothingRead, Empty, Written };

class SweepDecoder {
public:
    explicit SweepDecoder(const SweepWalkSetup& setup) : setup_(setup), ray_(setup.bin_count + RAY_HEADER_WORDS) {}

    // Decodes one data type's ray into `slot`; false for an empty ray.
    Result<bool> decode_ray(RecordWords& words, const DataHeader& header, bool sets_geometry, RawRay& slot) {
        // Only words below the last ray's literal reach can be non-zero.
        std::fill(ray_.begin(), ray_.begin() + static_cast<std::ptrdiff_t>(literal_end_), std::uint16_t{0});
        literal_end_ = 0;
        std::size_t write_position = 0;
        bool empty = true;
        zeros_only_ = true;
        while (true) {
            VORLAN_TRY_ASSIGN(code, words.read_record_u16());
            if (code == END_OF_RAY) break;
            empty = false;
            zeros_only_ = zeros_only_ && code == 0;
            const bool literal = (code & 0x8000u) != 0;
            VORLAN_TRY(decode_rle_code(words, ray_, write_position, literal, static_cast<std::uint16_t>(code & 0x7FFFu)));
            if (literal) literal_end_ = std::max(literal_end_, std::min(write_position, ray_.size()));
        }
        const DataTypeInfo* info = find_data_type(header.data_type);
        if (empty) {
            if (info) slot.values[info->code] = RayValues{};
            return false;
        }
        if (info) slot.values[info->code] = convert_bins(header.bits_per_bin, *info);
        if (sets_geometry) {
            slot.azimuth_deg = centre_angle(ray_[0], ray_[2]);
            slot.elevation_deg = signed_angle(centre_angle(ray_[1], ray_[3]));
            slot.time_offset_s = static_cast<float>(ray_[5]);
        }
        return true;
    }

    // Decodes the rays of every data type at one ray position into `slot`.
    // A ray cut by the next sweep's record, and zeros that run to the end of
    // the file, are the writer's padding, not data: the words end there and
    // the ray is dropped.
    Result<RayPosition> decode_position(RecordWords& words, std::span<const DataHeader> headers, RawRay& slot) {
        RayPosition position = RayPosition::NothingRead;
        for (std::size_t t = 0; t < headers.size() && !words.at_end(); ++t) {
            const DataHeader& header = headers[t];
            if (header.bits_per_bin >= 0 && header.bits_per_bin < 8) continue;
            auto written = decode_ray(words, header, t == 0, slot);
            if (!written) {
                if (words.reached_other_sweep() || zeros_only_) break;
                return std::move(written).error();
            }
            if (*written) position = RayPosition::Written;
            else if (position == RayPosition::NothingRead) position = RayPosition::Empty;
        }
        return position;
    }

    // Reads on over the positions a counted sweep leaves empty after its
    // last ray, which may spill into a continuation record; stops, without
    // moving, before anything else.
    void skip_empty_positions(RecordWords& words, std::span<const DataHeader> headers) {
        while (true) {
            RecordWords ahead = words;
            RawRay unused;
            auto position = decode_position(ahead, headers, unused);
            if (!position || *position != RayPosition::Empty) return;
            words = ahead;
        }
    }

private:
    // 8 to 15 bits per bin pack two bins per word, low byte first; any other
    // width (16 and up, or negative) is one bin per word. Packed bins go
    // through a table of the converter's 256 results, the same float32
    // values as converting each bin.
    RayValues convert_bins(std::int16_t bits_per_bin, const DataTypeInfo& info) {
        const bool packed = bits_per_bin >= 8 && bits_per_bin < 16;
        const std::size_t data_words = literal_end_ > RAY_HEADER_WORDS ? literal_end_ - RAY_HEADER_WORDS : 0;
        const std::size_t reached = std::min<std::size_t>(setup_.bin_count, packed ? 2 * data_words : data_words);
        const std::uint16_t* words = ray_.data() + RAY_HEADER_WORDS;
        RayValues values;
        values.head.resize(reached);
        if (packed) {
            const std::array<float, 256>& table = byte_table(info);
            for (std::size_t i = 0; i < reached; ++i) values.head[i] = table[i % 2 == 0 ? words[i / 2] & 0xFFu : words[i / 2] >> 8];
        } else {
            for (std::size_t i = 0; i < reached; ++i)
                values.head[i] = info.converter(words[i], setup_.nyquist_velocity_mps, setup_.wavelength_cm);
        }
        values.tail = info.converter(0, setup_.nyquist_velocity_mps, setup_.wavelength_cm);
        return values;
    }

    const std::array<float, 256>& byte_table(const DataTypeInfo& info) {
        auto [entry, added] = byte_tables_.try_emplace(info.code);
        if (added)
            for (unsigned raw = 0; raw < 256; ++raw)
                entry->second[raw] = info.converter(static_cast<std::uint16_t>(raw), setup_.nyquist_velocity_mps, setup_.wavelength_cm);
        return entry->second;
    }

    const SweepWalkSetup& setup_;
    std::vector<std::uint16_t> ray_;
    std::size_t literal_end_ = 0;  // first word of ray_ no literal run of the current ray reached
    bool zeros_only_ = false;      // every code word of the current ray so far was 0
    std::unordered_map<std::uint8_t, std::array<float, 256>> byte_tables_;
};

}  // namespace

Result<std::vector<RawSweep>> read_raw_sweeps(std::span<const std::byte> file, const SweepWalkSetup& setup) {
    std::vector<RawSweep> sweeps;
    SweepDecoder decoder(setup);
    std::uint64_t record = setup.raw_data_start;
    for (std::uint32_t k = 0; k < setup.sweep_count; ++k) {
        const auto number = static_cast<std::int32_t>(k) + 1;
        // A record header cut by the end of the file ends the walk as the end does.
        if (record + RECORD_HEADER_BYTES > file.size()) break;
        const std::int16_t first_number = sweep_number_at(file, record);
        if (first_number != 0 && first_number != number) break;

        VORLAN_TRY_ASSIGN(headers, read_data_headers(file, record, setup.data_types.size()));
        RawSweep sweep;
        sweep.index = k;
        std::size_t slots = DEFAULT_SLOTS;
        if (!headers.empty()) {
            sweep.start_time = headers.front().start_time;
            sweep.fixed_angle_deg = headers.front().fixed_angle_deg;
            slots = slot_count(headers.front());
        }
        sweep.rays.resize(slots);

        // Where the rays written are counted, a position left empty in every
        // data type is not one of them and takes no slot.
        const bool counted = !headers.empty() && counts_rays_written(headers.front());
        RecordWords words(file, record + RECORD_HEADER_BYTES + DATA_HEADER_BYTES * headers.size(), number);
        for (std::size_t filled = 0; filled < sweep.rays.size();) {
            RawRay& slot = sweep.rays[filled];
            VORLAN_TRY_ASSIGN(position, decoder.decode_position(words, headers, slot));
            if (counted && position == RayPosition::Empty) {
                slot = RawRay{};
                continue;
            }
            ++filled;
        }
        if (counted) decoder.skip_empty_positions(words, headers);
        sweeps.push_back(std::move(sweep));
        record = (words.last_word_end() + RECORD_BYTES - 1) / RECORD_BYTES * RECORD_BYTES;
        // Records left that carry this sweep's number are its own, not the next sweep's.
        while (record + RECORD_HEADER_BYTES <= file.size() && sweep_number_at(file, record) == number) record += RECORD_BYTES;
    }
    return sweeps;
}

}  // namespace vorlan::sigmet
