// The volume metadata of a parsed IRIS RAW file with its SIGMET volume
// attributes. This alone is a SIGMET scan.
#pragma once

#include <string>
#include <string_view>

#include "backends/sigmet/sigmet_file.hpp"
#include "records.hpp"

namespace vorlan::sigmet {

// "PPI", "RHI" or "OTHER" for scan mode codes 0, 1 and 2.
std::string_view scan_mode_label(std::uint16_t scan_mode_code) noexcept;

// The file stem of `source` read as a path ("/data/KXYZ.RAWA" gives "KXYZ",
// ".raw" stays ".raw", "<bytes>" stays "<bytes>"); "UNKN" when it has no
// usable last component or the stem is not valid UTF-8.
std::string source_stem(std::string_view source);

// The metadata of `file`; `source` (the path or "<bytes>") names the
// instrument only when the site name is empty. Cannot fail.
VolumeMetadata build_sigmet_metadata(const SigmetFile& file, std::string_view source);

}  // namespace vorlan::sigmet
