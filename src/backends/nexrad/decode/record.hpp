// One message stream to self-contained radials plus the first status, pattern
// and site constants met; and every record of an archive on the worker pool.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "../../../util/grid_budget.hpp"
#include "error.hpp"
#include "framing.hpp"
#include "messages/msg2.hpp"
#include "messages/msg5.hpp"
#include "radial.hpp"

namespace vorlan::nexrad {

// Owns everything; refers to nothing in the stream it came from.
struct DecodedRecord {
    std::vector<Radial> radials;  // message order
    std::optional<VcpMessage> vcp;
    std::optional<SiteConstants> volume_block;
    std::optional<RdaStatus> rda_status;
};

// Decodes one message stream, each radial charged to `budget` (its record
// and its gate words) before it is kept. Fails as parse_messages fails (as
// Decode) or with the budget's refusal.
Result<DecodedRecord> decode_record(std::span<const std::byte> stream, GridBudget& budget);

// decompress_record then decode_record of every span on the process-wide
// pool, results in span order; each decompressed stream is released once its
// record is decoded. The first failure stored by any worker is the result
// (no partial list); running out of memory is a Decompression failure of the
// record concerned. Decoder failures come back as Decode.
Result<std::vector<DecodedRecord>> decode_records_parallel(std::span<const RecordSpan> spans, GridBudget& budget);

}  // namespace vorlan::nexrad
