// Ray positions decoded; angles are binary (degrees = word x 360 / 65536).
#include "backends/sigmet/ray_positions.hpp"

#include <array>
#include <cmath>

#include "backends/sigmet/fields.hpp"

namespace vorlan::sigmet {
namespace {

// The centre of a ray's start and end angles, across 0 where they lie on
// either side of it, in [0, 360).
float centre_angle(std::uint16_t start_word, std::uint16_t end_word) {
    const float start = binary_angle_16(start_word);
    float end = binary_angle_16(end_word);
    // Where the two lie more than 180 degrees apart, the end is moved by a turn to the start's
    // side: start 20 and end 330 give end -30 and centre -5, which the steps below wrap to 355.
    if (std::fabs(end - start) > 180.0f) end += start > end ? 360.0f : -360.0f;
    float centre = std::fmod((end + start) * 0.5f, 360.0f);
    if (centre < 0.0f) centre += 360.0f;
    return centre;
}

// Elevations below the horizon are angles near 360; over-the-top RHI rays
// reach past 90 and stay as they are.
float signed_angle(float angle_deg) { return angle_deg > 180.0f ? angle_deg - 360.0f : angle_deg; }

}  // namespace

// The ray buffer holds the six ray header words before the bins; the scratch runs start with no
// reserved room and are charged to the budget like the walk's other lists.
PositionDecoder::PositionDecoder(std::size_t bin_count, GridBudget& budget)
    : buffer_words_(bin_count + RAY_HEADER_WORDS),
      scratch_run_list_(charged_vector<LiteralRun>(budget, "literal runs")),
      scratch_runs_(scratch_run_list_, 0) {}

Result<void> PositionDecoder::decode_position(RecordWords& words, std::span<const DataHeader> headers,
                                              PositionRays& rays, RunList& runs) {
    // Everything is reset for each position, so headers the loop never reaches stay Absent rather
    // than keeping a previous position's rays.
    rays.outcome = RayPosition::NothingRead;
    rays.geometry = RawRay{};
    rays.by_header.assign(headers.size(), CodedRay{});
    const std::byte* const file = words.file().data();
    for (std::size_t t = 0; t < headers.size() && !words.at_end(); ++t) {
        const DataHeader& header = headers[t];
        if (!reads_words(header)) continue;
        const std::size_t first_run = runs.size();
        std::array<std::uint16_t, RAY_HEADER_WORDS> head{};
        ExpandedRay expanded;
        auto status = expand_ray(words, buffer_words_, expanded,
                                 [&](std::size_t first, const std::byte* bytes, std::size_t n) {
                                     // The first six words a ray lands go into head, and the rest
                                     // become a literal run whose first_word counts from the first
                                     // bin: a 10-word run at position 4 fills head[4] and head[5]
                                     // and appends 8 words at first_word 0.
                                     for (; n > 0 && first < head.size(); ++first, bytes += 2, --n)
                                         head[first] = RecordWords::word_at(bytes, 0);
                                     if (n > 0)
                                         runs.append(LiteralRun{static_cast<std::uint64_t>(bytes - file),
                                                                static_cast<std::uint32_t>(first - RAY_HEADER_WORDS),
                                                                static_cast<std::uint32_t>(n)});
                                 });
        // Runs of a dropped ray or of a type no grid is built for are never read.
        if (!status || !header.known) runs.drop_from(first_run);
        if (!status) {
            // A cut by another sweep's record, or a ray of only zero codes, is padding, so the
            // position ends with what earlier headers gave and no error.
            if (words.reached_other_sweep() || expanded.zeros_only) break;
            return std::move(status).error();
        }
        const auto run_count = static_cast<std::uint32_t>(runs.size() - first_run);
        if (expanded.empty) {
            if (header.known) rays.by_header[t] = CodedRay{first_run, 0, header.bits_per_bin, RayContent::Empty};
            // Empty never replaces Written from an earlier header at the same position.
            if (rays.outcome == RayPosition::NothingRead) rays.outcome = RayPosition::Empty;
            continue;
        }
        if (header.known) rays.by_header[t] = CodedRay{first_run, run_count, header.bits_per_bin, RayContent::Coded};
        // Geometry comes only from header 0; where that header reads no words or its ray is empty,
        // the angles stay NaN.
        if (t == 0) {
            rays.geometry.azimuth_deg = centre_angle(head[0], head[2]);
            rays.geometry.elevation_deg = signed_angle(centre_angle(head[1], head[3]));
            rays.geometry.time_offset_s = static_cast<float>(head[5]);
        }
        rays.outcome = RayPosition::Written;
    }
    return Ok{};
}

void PositionDecoder::skip_empty_positions(RecordWords& words, std::span<const DataHeader> headers) {
    while (true) {
        RecordWords ahead = words;
        scratch_runs_.drop_from(0);
        // A copy is decoded and kept only when the position was Empty, so a failure, a written ray
        // or nothing read leaves words at that position's start; the scratch runs are cleared on
        // each pass.
        if (!decode_position(ahead, headers, scratch_, scratch_runs_) || scratch_.outcome != RayPosition::Empty) return;
        words = ahead;
    }
}

}  // namespace vorlan::sigmet
