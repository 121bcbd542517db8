// The Level II entry points the Python layer calls: whole reads and scans of
// a file, an in-memory buffer or a real-time chunk list.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "backends/nexrad/chunks.hpp"
#include "backends/nexrad/incomplete_sweep_policy.hpp"
#include "errors.hpp"
#include "records.hpp"

namespace vorlan::nexrad {

// Every function decodes records and builds sweeps on the worker pool and
// blocks until they are done; running out of memory there surfaces as
// std::bad_alloc on the calling thread, a broken invariant as InternalFault.

// Source labels for inputs without a path.
inline constexpr std::string_view BYTES_SOURCE = "<bytes>";
inline constexpr std::string_view CHUNKS_SOURCE = "<chunks>";

// Reads the whole file (Io on failure), decodes it, releases the bytes and
// builds the volume under `policy`, with the path as source label.
Result<VolumeData> read_level2_file(const std::string& path, IncompleteSweepPolicy policy);

// Decodes the buffer, releases it and builds the volume ("<bytes>").
Result<VolumeData> read_level2_bytes(std::vector<std::byte> bytes, IncompleteSweepPolicy policy);

// The chunks joined (ChunkJoiner::finish), then as read_level2_bytes with
// the label "<chunks>"; read_level2_chunks joins a whole list of them first
// (ChunkJoiner::of). An invalid chunk list is the only InvalidFormat
// failure; decoding failures are Decode (and MalformedRecord for a sweep that
// cannot be built).
Result<VolumeData> read_level2_joined_chunks(ChunkJoiner chunks, IncompleteSweepPolicy policy);
Result<VolumeData> read_level2_chunks(std::vector<std::vector<std::byte>> chunks, IncompleteSweepPolicy policy);

// The volume metadata only: the whole stream is decoded, no grid is built.
Result<VolumeMetadata> scan_level2_file(const std::string& path);
Result<VolumeMetadata> scan_level2_bytes(std::span<const std::byte> bytes);
// InvalidFormat only for an invalid chunk list, as read_level2_chunks.
Result<VolumeMetadata> scan_level2_joined_chunks(ChunkJoiner chunks);
Result<VolumeMetadata> scan_level2_chunks(std::vector<std::vector<std::byte>> chunks);

}  // namespace vorlan::nexrad
