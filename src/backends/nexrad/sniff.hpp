// How a Level II file or buffer is recognised: extensions, magics, the
// archive / chunk file-name patterns and an LDM record at the start.
#pragma once

#include <cstddef>
#include <span>

#include "backends/common/sniff.hpp"


namespace vorlan::nexrad {

// True when the head starts with an LDM record: a big-endian signed control
// word whose magnitude lies in [64, 16 777 216], then "BZh" and a block-size
// digit.
bool looks_like_ldm_record(std::span<const std::byte> head) noexcept;

// Extensions "ar2", "ar2v"; magics "AR2V", "ARCHIVE2" and the gzip signature;
// is_level2_file_name; looks_like_ldm_record.
extern const backends::common::SniffSpec LEVEL2_SNIFF_SPEC;

// The in-memory test: the magics of LEVEL2_SNIFF_SPEC, else an LDM record.
bool sniff_level2_bytes(std::span<const std::byte> head) noexcept;

}  // namespace vorlan::nexrad
