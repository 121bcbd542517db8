// Ray words: run-length codes ended by 1; bit 15 marks a literal run of the
// low 15 bits' count of words, otherwise that many zero words. Data header
// fields: YMDS time at 12, rays per 360 degrees (i16) at 26, rays written
// (u16) at 32, bits per bin (i16) at 36; types of 0 to 7 bits write no rays.
#include "sigmet_records.hpp"

#include <cstdint>
#include <cstring>
#include <optional>

#include "backends/common/byte_cursor.hpp"
#include "backends/sigmet/fields.hpp"
#include "backends/sigmet/ingest_header.hpp"
#include "backends/sigmet/product_header.hpp"
#include "backends/sigmet/record_words.hpp"
#include "backends/sigmet/task_configuration.hpp"

namespace vorlan::fuzz {
namespace {

using sigmet::RECORD_BYTES;
using sigmet::RECORD_HEADER_BYTES;

constexpr std::uint64_t DATA_HEADER_BYTES = 76;
constexpr std::uint64_t DATA_HEADER_TIME = 12;
constexpr std::uint64_t RAYS_PER_360 = 26;
constexpr std::uint64_t RAYS_WRITTEN = 32;
constexpr std::uint64_t BITS_PER_BIN = 36;
constexpr std::uint16_t END_OF_RAY = 1;
// A ray's buffer holds six header words before its bins; runs may overshoot
// it by 64 words.
constexpr std::size_t RAY_HEADER_WORDS = 6;
constexpr std::size_t OVERSHOOT_WORDS = 64;

std::int16_t sweep_number_at(std::span<const std::byte> file, std::uint64_t record) {
    std::int16_t number;
    std::memcpy(&number, file.data() + record + sigmet::RECORD_SWEEP_NUMBER, sizeof number);
    return number;
}

std::uint64_t next_boundary(std::uint64_t offset) { return (offset + RECORD_BYTES - 1) / RECORD_BYTES * RECORD_BYTES; }

// The words of one sweep's records from `start`, record headers stepped over;
// they end at the end of the file, at a record header it cuts, or at a
// record numbered neither 0 nor the sweep's.
class SweepWords {
public:
    SweepWords(std::span<const std::byte> file, std::uint64_t start, std::int16_t number)
        : file_(file), at_(start), number_(number) {}

    std::optional<std::uint16_t> next() {
        if (end_) return std::nullopt;
        if (at_ % RECORD_BYTES == 0) {
            if (at_ + RECORD_HEADER_BYTES > file_.size()) return finish(file_.size());
            const std::int16_t number = sweep_number_at(file_, at_);
            if (number != 0 && number != number_) return finish(at_);
            at_ += RECORD_HEADER_BYTES;
        }
        if (at_ + 2 > file_.size()) return finish(file_.size());
        std::uint16_t word;
        std::memcpy(&word, file_.data() + at_, sizeof word);
        at_ += 2;
        return word;
    }

    std::uint64_t after_last_word() const { return at_; }
    // Where the records end, once next() has answered nothing.
    std::uint64_t end() const { return *end_; }
    // They ended at another sweep's record, not at the end of the file.
    bool at_other_sweep() const { return end_ && *end_ < file_.size(); }

private:
    std::nullopt_t finish(std::uint64_t end) {
        end_ = end;
        return std::nullopt;
    }

    std::span<const std::byte> file_;
    std::uint64_t at_;
    std::int16_t number_;
    std::optional<std::uint64_t> end_;
};

// Padding: nothing but zero codes up to the end of the records; Cut: a ray
// that another sweep's record cuts short, which the writer leaves there.
enum class Ray { Written, Empty, Padding, Cut, Broken };

Ray read_ray(SweepWords& words, std::size_t buffer_words) {
    std::size_t reach = 0;
    bool any = false;
    bool zeros = true;
    const auto ended = [&] { return zeros ? Ray::Padding : words.at_other_sweep() ? Ray::Cut : Ray::Broken; };
    while (true) {
        const auto code = words.next();
        if (!code) return ended();
        if (*code == END_OF_RAY) return any ? Ray::Written : Ray::Empty;
        any = true;
        zeros = zeros && *code == 0;
        const std::size_t count = *code & 0x7FFFu;
        if ((*code & 0x8000u) != 0)
            for (std::size_t i = 0; i < count; ++i)
                if (!words.next()) return ended();
        reach += count;
        if (reach > buffer_words + OVERSHOOT_WORDS) return Ray::Broken;
    }
}

// Whether the sweep whose first record is at `first` is complete, as
// RecordSweeps says; `end` is then where its records end.
bool complete_sweep(std::span<const std::byte> file, std::uint64_t first, std::int16_t number,
                    const sigmet::TaskConfiguration& task, std::uint64_t& end) {
    const std::uint64_t headers_end = first + RECORD_HEADER_BYTES + DATA_HEADER_BYTES * task.data_types.size();
    if (task.data_types.empty() || headers_end > file.size() || headers_end > first / RECORD_BYTES * RECORD_BYTES + RECORD_BYTES)
        return false;
    std::size_t ray_types = 0;
    for (std::size_t t = 0; t < task.data_types.size(); ++t) {
        const ByteCursor header(file.subspan(first + RECORD_HEADER_BYTES + DATA_HEADER_BYTES * t, DATA_HEADER_BYTES));
        ByteCursor time = header;
        (void)time.skip(DATA_HEADER_TIME);
        if (!sigmet::read_ymds_time(time)) return false;
        const auto bits = sigmet::field_at<std::int16_t>(header, BITS_PER_BIN);
        if (bits < 0 || bits >= 8) ++ray_types;
    }
    const ByteCursor first_header(file.subspan(first + RECORD_HEADER_BYTES, DATA_HEADER_BYTES));
    const auto rays_per_360 = sigmet::field_at<std::int16_t>(first_header, RAYS_PER_360);
    const auto rays_written = sigmet::field_at<std::uint16_t>(first_header, RAYS_WRITTEN);
    if (rays_per_360 <= 0 || ray_types == 0) return false;
    // Where the rays written are counted, positions empty in every type take no slot.
    const bool counted = rays_written > 0 && rays_written <= rays_per_360;
    const std::size_t slots = counted ? rays_written : static_cast<std::size_t>(rays_per_360);

    SweepWords words(file, headers_end, number);
    std::size_t rays = 0, positions = 0;
    bool written = false, position_written = false;
    std::uint64_t last_ray_end = headers_end;
    while (true) {
        const Ray ray = read_ray(words, task.bin_count + RAY_HEADER_WORDS);
        if (ray == Ray::Broken) return false;
        if (ray == Ray::Padding || ray == Ray::Cut) break;
        last_ray_end = words.after_last_word();
        written = written || ray == Ray::Written;
        position_written = position_written || ray == Ray::Written;
        if (++rays % ray_types == 0) {
            if (!counted || position_written) ++positions;
            position_written = false;
        }
    }
    if (rays % ray_types != 0 && (!counted || position_written)) ++positions;
    if (!written || positions > slots) return false;
    end = words.end();
    // A record header the end of the file cuts ends the records, as the end does.
    for (std::uint64_t record = next_boundary(last_ray_end);
         record < end && record + RECORD_HEADER_BYTES <= file.size(); record += RECORD_BYTES)
        if (sweep_number_at(file, record) != number) return false;
    return true;
}

}  // namespace

RecordSweeps sweeps_in_records(std::span<const std::byte> file) {
    auto layout = sigmet::read_file_layout(file);
    if (!layout || !sigmet::read_ingest_header(file, layout->ingest_base)) return {};
    auto task = sigmet::read_task_configuration(file, layout->ingest_base + sigmet::TASK_CONFIGURATION_OFFSET);
    if (!task) return {};
    RecordSweeps sweeps;
    for (std::uint64_t record = layout->raw_data_start;
         sweeps.numbered < task->sweep_count && record + RECORD_HEADER_BYTES <= file.size(); record += RECORD_BYTES) {
        const std::int16_t number = sweep_number_at(file, record);
        if (number == static_cast<std::int32_t>(sweeps.numbered) + 1)
            ++sweeps.numbered;
        else if (number != 0 && number != static_cast<std::int32_t>(sweeps.numbered))
            break;
    }
    std::uint64_t record = layout->raw_data_start;
    for (std::int32_t number = 1; number <= task->sweep_count && record + RECORD_HEADER_BYTES <= file.size(); ++number) {
        std::uint64_t end = 0;
        if (sweep_number_at(file, record) != number ||
            !complete_sweep(file, record, static_cast<std::int16_t>(number), *task, end))
            break;
        sweeps.complete = static_cast<std::size_t>(number);
        sweeps.complete_end = end;
        record = end;
    }
    return sweeps;
}

}  // namespace vorlan::fuzz
