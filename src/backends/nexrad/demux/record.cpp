// Row writing: one pass over each block's gate words, the remap computed once
// per run of radials with one encoding.
#include "record.hpp"

#include <algorithm>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

#include "radials.hpp"

namespace vorlan::nexrad::demux {
namespace {

std::uint32_t byte_at(std::span<const std::byte> data, std::size_t i) {
    return std::to_integer<std::uint32_t>(data[i]);
}

// Gate words in a block's data (its gate count).
std::size_t gate_words(const MomentDescriptor& block) { return block.data.size() / (block.data_word_size / 8); }

// Row of `gates` words from one block: its gate words mapped, the rest the
// addend. The map's widest value was checked to fit Out.
template <class Out>
void write_row(Out* row, std::size_t gates, const MomentDescriptor& block, std::uint32_t mask, Remap remap) {
    const std::span<const std::byte> data = block.data;
    const std::size_t n = gate_words(block);
    const std::uint32_t a = remap.multiplier;
    const std::uint32_t b = remap.addend;
    if (block.data_word_size == 8) {
        if (sizeof(Out) == 1 && a == 1 && b == 0) {
            std::memcpy(row, data.data(), n);
        } else {
            for (std::size_t g = 0; g < n; ++g) row[g] = static_cast<Out>(byte_at(data, g) * a + b);
        }
    } else {
        for (std::size_t g = 0; g < n; ++g) {
            const std::uint32_t raw = (byte_at(data, 2 * g) << 8) | byte_at(data, 2 * g + 1);
            row[g] = static_cast<Out>((raw & mask) * a + b);
        }
    }
    std::fill(row + n, row + gates, static_cast<Out>(b));
}

// Writes rows one radial at a time, keeping the encoding and remap of the
// radials before.
class RowWriter {
public:
    explicit RowWriter(const MomentRequest& request) : request_(request) {}

    // Checks that `radial` can be written, and writes it into row `row` of
    // `output` when given. A radial without the moment leaves its row as it is.
    Result<void> write(OutputWords* output, std::size_t row, const MomentOfRadial& radial) {
        const auto& slot = radial.block;
        if (!slot) return Ok{};
        const SourceEncoding encoding{true, slot->data_word_size, slot->scale, slot->offset};
        if (!previous_ || !same_encoding(*previous_, encoding)) {
            if (previous_ && !request_.target)
                return RadarError::moment_encoding(mixed_encodings_text(request_.kind, *previous_, encoding));
            VORLAN_TRY_ASSIGN(fresh, remap_for(request_, encoding));
            remap_ = fresh;
        }
        previous_ = encoding;
        const std::size_t gates = static_cast<std::size_t>(request_.gates);
        const std::size_t n = gate_words(*slot);
        if (n > gates)
            return RadarError::moment_encoding("moment has " + std::to_string(n) +
                                               " gates but the requested out_shape only has " +
                                               std::to_string(gates) +
                                               " — widen the gate dimension (vorlan never truncates gates silently)");
        const std::uint32_t mask = max_code(request_.kind, encoding.word_size);
        if (output != nullptr)
            output->visit([&](auto& grid) { write_row(grid.row(row), gates, *slot, mask, remap_); });
        return Ok{};
    }

    // The encoding of the last radial that carried the moment.
    SourceEncoding last_encoding() const { return previous_.value_or(SourceEncoding{}); }

private:
    const MomentRequest& request_;
    std::optional<SourceEncoding> previous_;
    Remap remap_;
};

// Row i of `output` (when given) from radial i, every radial checked.
// Returns the encoding of the last radial carrying the moment (`present`
// false when none did), or a MomentEncoding error.
Result<SourceEncoding> demux_rows(OutputWords* output, std::span<const MomentOfRadial> radials,
                                  const MomentRequest& request) {
    RowWriter writer(request);
    for (std::size_t i = 0; i < radials.size(); ++i) VORLAN_TRY(writer.write(output, i, radials[i]));
    return writer.last_encoding();
}

}  // namespace

RadarError too_many_radials(std::uint64_t radials, std::uint64_t rows) {
    return RadarError::moment_encoding("input holds " + std::to_string(radials) +
                                       " MSG_31 radials but the requested out_shape only has " + std::to_string(rows) +
                                       " rays — widen the ray dimension (vorlan never drops radials silently)");
}

// Rows from 0 on as the radials are walked, none kept: a stream of any size
// holds no more than `output`. Fails as a walk, then the rows, then the
// first radial that could not be written.
Result<void> write_stream_rows(OutputWords& output, const MomentRequest& request, std::span<const std::byte> stream,
                               const std::function<void(float)>& on_azimuth) {
    RowWriter writer(request);
    std::optional<RadarError> unwritten;
    std::uint64_t row = 0;
    VORLAN_TRY_ASSIGN(walked, walk_moment_blocks(stream, request.kind, [&](const MomentOfRadial& radial) {
        if (row++ >= request.rows || unwritten) return true;
        if (auto written = writer.write(&output, row - 1, radial); !written) unwritten = std::move(written).error();
        if (on_azimuth) on_azimuth(radial.azimuth);
        return true;
    }));
    if (walked > request.rows) return too_many_radials(walked, request.rows);
    if (unwritten) return std::move(*unwritten);
    return Ok{};
}

Result<RecordRows> demux_record(const MomentRequest& request, bool sort_by_azimuth, std::span<const std::byte> stream,
                                GridBudget& budget, const std::function<bool(std::uint64_t)>& room_for) {
    VORLAN_TRY_ASSIGN(radials, read_moment_blocks(stream, request.kind, budget));
    if (radials.size() > request.rows) return too_many_radials(radials.size(), request.rows);
    RecordRows record{.azimuths = charged_vector<float>(budget, "radial azimuths")};
    record.radial_count = radials.size();
    const std::uint64_t word_bytes = record.radial_count * request.gates * (request.output_width / 8);
    const std::uint64_t held_bytes = word_bytes + (sort_by_azimuth ? record.radial_count * sizeof(float) : 0);
    std::optional<OutputWords> words;
    if (record.radial_count != 0 && room_for(held_bytes)) {
        record.held_bytes = held_bytes;
        VORLAN_TRY(budget.charge_bytes(word_bytes, "rows decoded ahead"));
        auto allocated = alloc_output(request.output_width, record.radial_count, request.gates, request.fill_value);
        if (!allocated) {
            record.unwritable = std::move(allocated).error();
            return record;
        }
        words = std::move(allocated).value();
    }
    auto encoding = demux_rows(words ? &*words : nullptr, radials, request);
    if (!encoding) {
        record.unwritable = std::move(encoding).error();
        return record;
    }
    record.encoding = *encoding;
    if (words && sort_by_azimuth) {
        record.azimuths.reserve(radials.size());
        for (const MomentOfRadial& radial : radials) record.azimuths.push_back(radial.azimuth);
    }
    record.words = std::move(words);
    return record;
}

Result<OutputWords> decode_record_moment(const MomentRequest& request, std::span<const std::byte> stream) {
    GridBudget budget(RADAR_GRID_BOUND, stream.size());
    VORLAN_TRY_ASSIGN(words, alloc_requested_output(request, budget));
    VORLAN_TRY(write_stream_rows(words, request, stream, {}));
    return words;
}

}  // namespace vorlan::nexrad::demux
