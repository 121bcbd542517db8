// Level II entry points: decode_archive chained with build_volume or
// build_metadata. Input bytes are released before sweeps are built, so they
// never coexist with the grids.
#include "backends/nexrad/level2.hpp"

#include "backends/nexrad/chunks.hpp"
#include "backends/nexrad/decode/volume.hpp"
#include "backends/nexrad/metadata.hpp"
#include "backends/nexrad/volume.hpp"
#include "util/grid_budget.hpp"
#include "util/pool/freed_memory.hpp"
#include "util/read_file.hpp"

namespace vorlan::nexrad {
namespace {

Result<VolumeData> read_buffer(std::vector<std::byte> bytes, std::string_view source, IncompleteSweepPolicy policy) {
    GridBudget budget(RADAR_GRID_BOUND, bytes.size());
    VORLAN_TRY_ASSIGN(decoded, decode_archive(bytes, budget));
    std::vector<std::byte>().swap(bytes);
    // The workers' freed decompression buffers stay in their malloc arenas;
    // handing them back (about half a millisecond) keeps the peak of a read
    // under input + decompressed records + grids.
    pool::hand_back_freed_memory();
    return build_volume(std::move(decoded), source, policy, budget);
}

Result<VolumeMetadata> scan_buffer(std::span<const std::byte> bytes, std::string_view source) {
    VORLAN_TRY_ASSIGN(decoded, decode_archive(bytes));
    return build_metadata(decoded, source);
}

}  // namespace

Result<VolumeData> read_level2_file(const std::string& path, IncompleteSweepPolicy policy) {
    VORLAN_TRY_ASSIGN(bytes, read_whole_file(path));
    return read_buffer(std::move(bytes), path, policy);
}

Result<VolumeData> read_level2_bytes(std::vector<std::byte> bytes, IncompleteSweepPolicy policy) {
    return read_buffer(std::move(bytes), BYTES_SOURCE, policy);
}

Result<VolumeData> read_level2_joined_chunks(ChunkJoiner chunks, IncompleteSweepPolicy policy) {
    VORLAN_TRY_ASSIGN(joined, std::move(chunks).finish());
    return read_buffer(std::move(joined), CHUNKS_SOURCE, policy);
}

Result<VolumeData> read_level2_chunks(std::vector<std::vector<std::byte>> chunks, IncompleteSweepPolicy policy) {
    return read_level2_joined_chunks(ChunkJoiner::of(std::move(chunks)), policy);
}

Result<VolumeMetadata> scan_level2_file(const std::string& path) {
    VORLAN_TRY_ASSIGN(bytes, read_whole_file(path));
    return scan_buffer(bytes, path);
}

Result<VolumeMetadata> scan_level2_bytes(std::span<const std::byte> bytes) { return scan_buffer(bytes, BYTES_SOURCE); }

Result<VolumeMetadata> scan_level2_joined_chunks(ChunkJoiner chunks) {
    VORLAN_TRY_ASSIGN(joined, std::move(chunks).finish());
    return scan_buffer(joined, CHUNKS_SOURCE);
}

Result<VolumeMetadata> scan_level2_chunks(std::vector<std::vector<std::byte>> chunks) {
    return scan_level2_joined_chunks(ChunkJoiner::of(std::move(chunks)));
}

}  // namespace vorlan::nexrad
