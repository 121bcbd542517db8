// Row writing: one pass over each block's gate words, the remap computed once
// per run of radials with one encoding.
#include "record.hpp"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>

#include "radials.hpp"

namespace vorlan::nexrad::demux {
namespace {

std::uint32_t byte_at(std::span<const std::byte> data, std::size_t i) { return std::to_integer<std::uint32_t>(data[i]); }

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

template <class Out>
Result<SourceEncoding> demux_rows_as(Grid<Out>& output, std::span<const MomentOfRadial> radials,
                                     const MomentRequest& request) {
    const std::size_t gates = static_cast<std::size_t>(request.gates);
    std::optional<SourceEncoding> previous;
    Remap remap;
    for (std::size_t i = 0; i < radials.size(); ++i) {
        const auto& slot = radials[i].block;
        if (!slot) continue;
        const SourceEncoding encoding{true, slot->data_word_size, slot->scale, slot->offset};
        if (!previous || !same_encoding(*previous, encoding)) {
            if (previous && !request.target)
                return RadarError::moment_encoding(mixed_encodings_text(request.kind, *previous, encoding));
            VORLAN_TRY_ASSIGN(fresh, remap_for(request, encoding));
            remap = fresh;
        }
        previous = encoding;
        const std::size_t n = gate_words(*slot);
        if (n > gates)
            return RadarError::moment_encoding("moment has " + std::to_string(n) +
                                               " gates but the requested out_shape only has " +
                                               std::to_string(gates) +
                                               " — widen the gate dimension (vorlan never truncates gates silently)");
        write_row(output.row(i), gates, *slot, max_code(request.kind, encoding.word_size), remap);
    }
    return previous.value_or(SourceEncoding{});
}

}  // namespace

RadarError too_many_radials(std::uint64_t radials, std::uint64_t rows) {
    return RadarError::moment_encoding("input holds " + std::to_string(radials) +
                                       " MSG_31 radials but the requested out_shape only has " + std::to_string(rows) +
                                       " rays — widen the ray dimension (vorlan never drops radials silently)");
}

Result<SourceEncoding> demux_moment_rows(OutputWords& output, std::span<const MomentOfRadial> radials,
                                         const MomentRequest& request) {
    if (output.width() == 8) return demux_rows_as(output.as<std::uint8_t>(), radials, request);
    return demux_rows_as(output.as<std::uint16_t>(), radials, request);
}

Result<RecordRows> demux_record(const MomentRequest& request, bool sort_by_azimuth,
                                std::atomic<std::uint64_t>& shared_count, std::span<const std::byte> stream) {
    VORLAN_TRY_ASSIGN(radials, read_moment_blocks(stream, request.kind));
    const std::uint64_t count = radials.size();
    if (count > request.rows) return too_many_radials(count, request.rows);
    const std::uint64_t total = shared_count.fetch_add(count) + count;
    if (total > request.rows) return too_many_radials(total, request.rows);
    VORLAN_TRY_ASSIGN(words, alloc_output(request.output_width, count, request.gates, request.fill_value));
    VORLAN_TRY_ASSIGN(encoding, demux_moment_rows(words, radials, request));
    auto azimuths = sort_by_azimuth ? radial_azimuths(radials) : std::vector<float>{};
    return RecordRows{std::move(words), std::move(azimuths), encoding, count};
}

Result<OutputWords> decode_record_moment(const MomentRequest& request, std::span<const std::byte> stream) {
    VORLAN_TRY_ASSIGN(radials, read_moment_blocks(stream, request.kind));
    if (radials.size() > request.rows) return too_many_radials(radials.size(), request.rows);
    VORLAN_TRY_ASSIGN(words, alloc_output(request.output_width, request.rows, request.gates, request.fill_value));
    VORLAN_TRY(demux_moment_rows(words, radials, request));
    return words;
}

}  // namespace vorlan::nexrad::demux
