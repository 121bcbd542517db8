// The volume metadata of a decoded Level II volume: site, coverage times,
// sweep inventory and the NEXRAD volume and sweep attribute records. This
// alone is a Level II scan.
#pragma once

#include <string_view>

#include "attributes.hpp"
#include "backends/nexrad/decode/messages/msg5.hpp"
#include "backends/nexrad/decode/volume.hpp"
#include "records.hpp"

namespace vorlan::nexrad {

// The metadata of `volume`. Without site constants the station is the
// volume header's, else that of an archive file name in `source` (the file
// path, "<bytes>" or "<chunks>"), else "UNKN". The coverage times span the
// radials' collection times; without any, both are the volume header's time,
// else 1970-01-01T00:00:00Z. Never touches gate data; cannot fail.
VolumeMetadata build_metadata(const DecodedVolume& volume, std::string_view source);

// The per-sweep attributes described by one coverage-pattern cut.
NexradSweepAttrs sweep_attrs_from_cut(const ElevationCut& cut);

// The cut describing sweep `position`, matched by position only; nothing for
// a sweep beyond the pattern's cuts.
const ElevationCut* cut_for_sweep(const VcpMessage& vcp, std::size_t position) noexcept;

}  // namespace vorlan::nexrad
