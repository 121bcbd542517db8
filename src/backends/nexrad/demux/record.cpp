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
template <class Out>
class RowWriter {
public:
    explicit RowWriter(const MomentRequest& request) : request_(request) {}

    // Row `row` of `output` from `radial` (with no output, only whether it
    // could be written). A radial without the moment leaves its row as it is.
    Result<void> write(Grid<Out>* output, std::size_t row, const MomentOfRadial& radial) {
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
        if (output != nullptr)
            write_row(output->row(row), gates, *slot, max_code(request_.kind, encoding.word_size), remap_);
        return Ok{};
    }

    // The encoding of the last radial that carried the moment.
    SourceEncoding last_encoding() const { return previous_.value_or(SourceEncoding{}); }

private:
    const MomentRequest& request_;
    std::optional<SourceEncoding> previous_;
    Remap remap_;
};

template <class Out>
Result<SourceEncoding> demux_rows_as(Grid<Out>* output, std::span<const MomentOfRadial> radials,
                                     const MomentRequest& request) {
    RowWriter<Out> writer(request);
    for (std::size_t i = 0; i < radials.size(); ++i) VORLAN_TRY(writer.write(output, i, radials[i]));
    return writer.last_encoding();
}

// Rows from 0 on as the radials are walked, none kept: a stream of any size
// holds no more than `output`. Fails as a walk, then the rows, then the
// first radial that could not be written.
template <class Out>
Result<void> write_stream_rows_as(Grid<Out>& output, const MomentRequest& request, std::span<const std::byte> stream,
                                  const std::function<bool(float)>& on_azimuth) {
    RowWriter<Out> writer(request);
    std::optional<RadarError> unwritten;
    std::uint64_t row = 0;
    bool stopped = false;
    auto walked = walk_moment_blocks(stream, request.kind, [&](const MomentOfRadial& radial) {
        if (row++ >= request.rows || unwritten) return true;
        if (auto written = writer.write(&output, row - 1, radial); !written) unwritten = std::move(written).error();
        stopped = on_azimuth && !on_azimuth(radial.azimuth);
        return !stopped;
    });
    if (!walked) return std::move(walked).error();
    if (stopped) return Ok{};
    if (*walked > request.rows) return too_many_radials(*walked, request.rows);
    if (unwritten) return std::move(*unwritten);
    return Ok{};
}

}  // namespace

RadarError too_many_radials(std::uint64_t radials, std::uint64_t rows) {
    return RadarError::moment_encoding("input holds " + std::to_string(radials) +
                                       " MSG_31 radials but the requested out_shape only has " + std::to_string(rows) +
                                       " rays — widen the ray dimension (vorlan never drops radials silently)");
}

Result<SourceEncoding> demux_moment_rows(OutputWords& output, std::span<const MomentOfRadial> radials,
                                         const MomentRequest& request) {
    if (output.width() == 8) return demux_rows_as(&output.as<std::uint8_t>(), radials, request);
    return demux_rows_as(&output.as<std::uint16_t>(), radials, request);
}

Result<void> write_stream_rows(OutputWords& output, const MomentRequest& request, std::span<const std::byte> stream,
                               const std::function<bool(float)>& on_azimuth) {
    if (output.width() == 8) return write_stream_rows_as(output.as<std::uint8_t>(), request, stream, on_azimuth);
    return write_stream_rows_as(output.as<std::uint16_t>(), request, stream, on_azimuth);
}

Result<RecordRows> demux_record(const MomentRequest& request, bool sort_by_azimuth, std::span<const std::byte> stream,
                                const std::function<bool(std::uint64_t)>& room_for) {
    VORLAN_TRY_ASSIGN(radials, read_moment_blocks(stream, request.kind));
    if (radials.size() > request.rows) return too_many_radials(radials.size(), request.rows);
    RecordRows record;
    record.radial_count = radials.size();
    const std::uint64_t word_bytes = record.radial_count * request.gates * (request.output_width / 8);
    record.held_bytes = word_bytes + (sort_by_azimuth ? record.radial_count * sizeof(float) : 0);
    Result<SourceEncoding> encoding = SourceEncoding{};
    if (record.radial_count != 0 && room_for(record.held_bytes)) {
        auto words = alloc_output(request.output_width, record.radial_count, request.gates, request.fill_value);
        if (!words) {
            record.unwritable = std::move(words).error();
            return record;
        }
        encoding = demux_moment_rows(*words, radials, request);
        record.words = std::move(words).value();
        if (sort_by_azimuth) record.azimuths = radial_azimuths(radials);
    } else {
        record.held_bytes = 0;
        encoding = request.output_width == 8 ? demux_rows_as<std::uint8_t>(nullptr, radials, request)
                                             : demux_rows_as<std::uint16_t>(nullptr, radials, request);
    }
    if (encoding) {
        record.encoding = *encoding;
    } else {
        record.unwritable = std::move(encoding).error();
        record.words.reset();
        record.azimuths.clear();
    }
    return record;
}

Result<OutputWords> decode_record_moment(const MomentRequest& request, std::span<const std::byte> stream) {
    VORLAN_TRY_ASSIGN(words, alloc_output(request.output_width, request.rows, request.gates, request.fill_value));
    VORLAN_TRY(write_stream_rows(words, request, stream, {}));
    return words;
}

}  // namespace vorlan::nexrad::demux
