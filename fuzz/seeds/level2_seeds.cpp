// Level II seeds: whole small volumes, volume header plus the first records
// of larger ones, the start of uncompressed streams, and chunk lists.
#include <filesystem>

#include "backends/nexrad/decode/framing.hpp"
#include "backends/nexrad/decode/message_walker.hpp"
#include "backends/nexrad/level2.hpp"
#include "chunk_list.hpp"
#include "seeds.hpp"

namespace vorlan::fuzz::seeds {
namespace {

// The volume header and the first `count` LDM records of an archive.
std::span<const std::byte> first_records(std::span<const std::byte> archive, std::size_t count) {
    // The cut's end is found by subtracting pointers, so this relies on each record's payload
    // lying inside `archive` itself.
    auto records = nexrad::split_ldm_records(archive);
    if (!records || records->empty()) die("no LDM records to cut");
    // A `count` beyond the number of records falls back to the last one. For example, a count of 2
    // in a five-record archive picks record 1, and the seed ends where its payload ends.
    const auto& last = (*records)[std::min(count, records->size()) - 1];
    return prefix(archive, static_cast<std::size_t>(last.payload.data() - archive.data()) + last.payload.size());
}

// A read that fails counts as zero sweeps, so the search in two_sweep_starts treats that prefix as
// too short.
std::size_t sweeps_read(std::span<const std::byte> archive) {
    auto volume = nexrad::read_level2_bytes({archive.begin(), archive.end()}, nexrad::IncompleteSweepPolicy::Keep);
    return volume ? volume->sweeps.size() : 0;
}

// The volume header and first `count` messages of an uncompressed archive,
// then `count` messages from the first of its second sweep: two partial
// sweeps, small enough to fuzz, whose building goes through the pool.
std::vector<std::byte> two_sweep_starts(std::span<const std::byte> archive, std::size_t count) {
    // Message offsets are relative to this stream. end_of therefore adds VOLUME_HEADER_BYTES back
    // to give archive offsets.
    const auto stream = archive.subspan(nexrad::VOLUME_HEADER_BYTES);
    auto messages = nexrad::parse_messages(stream);
    // Both parts of the seed need `count` messages, and the second part must start after the
    // first, so `2 * count` messages are not enough.
    if (!messages || messages->size() <= 2 * count) die("message stream too short to cut");
    const auto end_of = [&](std::size_t m) {
        // end_of(m) is where message m starts, which is where the first m messages end. Any m past
        // the last message gives the end of the stream.
        return nexrad::VOLUME_HEADER_BYTES + (m < messages->size() ? (*messages)[m].offset : stream.size());
    };
    // The fewest messages that read as two sweeps.
    std::size_t low = 1, high = messages->size();
    // This binary search over prefixes of 1 to size messages assumes that once a prefix reads as
    // two sweeps, every longer prefix does too. `high` starts at size, which is never probed, so
    // low == size means no tested prefix reached two sweeps.
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        // Each probe rereads the whole prefix, so the search costs about log2(size) full reads.
        if (sweeps_read(prefix(archive, end_of(middle))) >= 2)
            high = middle;
        else
            low = middle + 1;
    }
    // Message low-1 is the first one of the second sweep. If low <= count, the two copied parts
    // would overlap or touch.
    if (low == messages->size() || low <= count) die("no second sweep to cut");
    // With count 12 and low 400, the seed is the header, messages 0 to 11, then messages 399 to
    // 410. end_of clamps the last end to the end of the stream.
    std::vector<std::byte> seed(archive.begin(), archive.begin() + static_cast<std::ptrdiff_t>(end_of(count)));
    seed.insert(seed.end(), archive.begin() + static_cast<std::ptrdiff_t>(end_of(low - 1)),
                archive.begin() + static_cast<std::ptrdiff_t>(end_of(low - 1 + count)));
    return seed;
}

std::vector<std::byte> chunk(const SeedWriter& seeds, const std::string& set, const std::string& name) {
    return seeds.read("nexrad-level2-chunks/" + set + "/" + name);
}

}  // namespace

std::span<const std::byte> first_messages(std::span<const std::byte> stream, std::size_t count) {
    auto messages = nexrad::parse_messages(stream);
    if (!messages) die("message stream does not parse");
    // The offset of message `count` is relative to `stream`, so the prefix holds messages 0 to
    // count-1. For example, count 6 of 10 messages keeps messages 0 to 5.
    return count < messages->size() ? prefix(stream, (*messages)[count].offset) : stream;
}

void add_level2_seeds(SeedWriter& seeds) {
    for (const char* whole : {"nexrad-level2/KJKL_20240227_102059",
                              "nexrad-level2/example_nexrad_archive_msg31_compressed.ar2v"})
        seeds.add("level2_bytes", std::filesystem::path(whole).filename().string(), seeds.read(whole));
    // Each archive is cut to its volume header plus its first two LDM records.
    for (const char* archive : {"nexrad-level2/KLBB20160601_150025_V06", "nexrad-level2/KLOT20220317_000842_V06",
                                "nexrad-level2/unwrapped/TDAL20191021021543V08.raw"}) {
        const auto bytes = seeds.read(archive);
        seeds.add("level2_bytes", std::filesystem::path(archive).filename().string() + "-2-records",
                  first_records(bytes, 2));
    }
    // Uncompressed streams: legacy MSG_1 frames are 2432 bytes each.
    constexpr std::size_t FRAME_BYTES = 2432;
    // These streams are cut by byte count, without parsing: the header plus 40 frames, and less
    // when the file is shorter, since prefix clamps.
    for (const char* stream : {"nexrad-level2/unwrapped/KLOT19950413_132143",
                               "nexrad-level2/unwrapped/example_nexrad_archive_msg1",
                               "nexrad-level2/unwrapped/KLTX20050329_100015"}) {
        const auto bytes = seeds.read(stream);
        seeds.add("level2_bytes", std::filesystem::path(stream).filename().string() + "-40-frames",
                  prefix(bytes, nexrad::VOLUME_HEADER_BYTES + 40 * FRAME_BYTES));
    }
    for (const char* stream : {"nexrad-level2/unwrapped/KLOT19950413_132143",
                               "nexrad-level2/unwrapped/example_nexrad_archive_msg31"})
        seeds.add("level2_bytes", std::filesystem::path(stream).filename().string() + "-two-sweep-starts",
                  two_sweep_starts(seeds.read(stream), 12));
    // The one uncompressed MSG_31 archive: its header and first 30 messages.
    const auto msg31 = seeds.read("nexrad-level2/unwrapped/example_nexrad_archive_msg31");
    // first_messages measures within the stream after the header, so its size is added back to the
    // header length.
    const auto msg31_stream = std::span<const std::byte>(msg31).subspan(nexrad::VOLUME_HEADER_BYTES);
    seeds.add("level2_bytes", "example_nexrad_archive_msg31-30-messages",
              prefix(msg31, nexrad::VOLUME_HEADER_BYTES + first_messages(msg31_stream, 30).size()));

    const std::string klot = "nexrad_chunks_KLOT";
    const std::string nb = "netbymatt-230";
    // Each chunk-list seed is the named chunk files encoded in the order listed.
    seeds.add("level2_chunks", "KLOT-S-I",
              encode_chunk_list({chunk(seeds, klot, "20260328-201457-001-S"), chunk(seeds, klot, "20260328-201457-025-I")}));
    seeds.add("level2_chunks", "KLOT-S-I-E",
              encode_chunk_list({chunk(seeds, klot, "20260328-201457-001-S"), chunk(seeds, klot, "20260328-201457-054-I"),
                                 chunk(seeds, klot, "20260328-201457-055-E")}));
    seeds.add("level2_chunks", "netbymatt-S-I",
              encode_chunk_list({chunk(seeds, nb, "20210729-123848-001-S"), chunk(seeds, nb, "20210729-123848-033-I")}));
    seeds.add("level2_chunks", "KLBB-single-chunk",
              encode_chunk_list({seeds.read("nexrad-level2-chunks/Level2_KLBB_single_chunk")}));
}

}  // namespace vorlan::fuzz::seeds
