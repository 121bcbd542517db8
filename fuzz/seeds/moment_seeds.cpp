// Per-moment seeds: the first radials of a decompressed record, or a real-time
// chunk of compressed records, each with a request for every moment they
// carry, once as raw words and once remapped onto the moment's own encoding.
#include "backends/nexrad/decode/decompress.hpp"
#include "backends/nexrad/decode/framing.hpp"
#include "backends/nexrad/demux/encoding.hpp"
#include "moment_input.hpp"
#include "seeds.hpp"

namespace vorlan::fuzz::seeds {
namespace {

// Writes two seeds to `harness` for every moment kind the report lists: one keeping the raw words
// and one remapped.
void add_requests(SeedWriter& seeds, const std::string& harness, const std::string& name,
                  const nexrad::demux::EncodingReport& report, std::span<const std::byte> radar_bytes) {
    for (const nexrad::MomentKind kind : nexrad::ALL_MOMENT_KINDS) {
        const auto& summary = report.moments[nexrad::index_of(kind)];
        // Kinds absent from the bytes have no summary and get no seeds.
        if (!summary) continue;
        nexrad::demux::MomentRequest request;
        request.kind = kind;
        // The grid gets two rows more than there are radials, capped like the gate count at the
        // fuzzing limits.
        request.rows = std::min<std::uint64_t>(report.radial_count + 2, MAX_FUZZ_ROWS);
        request.gates = std::min<std::uint64_t>(summary->max_gate_count, MAX_FUZZ_GATES);
        // Only a 16-bit moment asks for 16-bit output; any other word size gets 8.
        request.output_width = summary->word_size == 16 ? 16 : 8;
        const std::string stem = name + "-" + std::string(nexrad::short_name(kind));
        seeds.add(harness, stem + "-raw", encode_moment_input(request, false, radar_bytes));
        // The target grid is set only after the raw seed is encoded, so the raw seed carries the
        // request's default target. The remapped seed uses the moment's own scale and offset.
        request.target = nexrad::demux::TargetGrid{summary->scale, summary->offset};
        seeds.add(harness, stem + "-remapped", encode_moment_input(request, true, radar_bytes));
    }
}

}  // namespace

void add_moment_seeds(SeedWriter& seeds) {
    for (const char* archive : {"nexrad-level2/example_nexrad_archive_msg31_compressed.ar2v",
                                "nexrad-level2/KLOT20220317_000842_V06", "nexrad-level2/KLBB20160601_150025_V06"}) {
        const auto bytes = seeds.read(archive);
        // Only the second LDM record is decompressed, which is why fewer than two records ends the
        // tool.
        auto records = nexrad::split_ldm_records(bytes);
        if (!records || records->size() < 2) die(std::string(archive) + ": fewer than two LDM records");
        auto stream = nexrad::decompress_record((*records)[1]);
        if (!stream) die(std::string(archive) + ": second record does not decompress");
        // The report is built from the six-message cut, so each request matches the bytes stored
        // in its seed.
        const auto cut = first_messages(*stream, 6);
        auto report = nexrad::demux::record_moment_encoding(cut);
        if (!report) die(std::string(archive) + ": " + report.error().display());
        add_requests(seeds, "nexrad_record_moment", std::filesystem::path(archive).filename().string(), *report, cut);
    }
    for (const char* chunk : {"nexrad_chunks_KLOT/20260328-201457-025-I", "nexrad_chunks_KLOT/20260328-201457-055-E",
                              "netbymatt-230/20210729-123848-033-I"}) {
        // A chunk file is inspected whole as a span of compressed records and stored uncut.
        const auto span = seeds.read(std::string("nexrad-level2-chunks/") + chunk);
        auto report = nexrad::demux::sweep_moment_encoding(span);
        if (!report) die(std::string(chunk) + ": " + report.error().display());
        add_requests(seeds, "nexrad_span_moment", std::filesystem::path(chunk).filename().string(), *report, span);
    }
}

}  // namespace vorlan::fuzz::seeds
