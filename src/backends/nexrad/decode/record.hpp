// One message stream to self-contained radials plus the first status, pattern
// and site constants met; and every record of an archive on the worker pool.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "../../../util/charged_allocator.hpp"
#include "../../../util/grid_budget.hpp"
#include "error.hpp"
#include "framing.hpp"
#include "messages/msg2.hpp"
#include "messages/msg5.hpp"
#include "radial.hpp"

namespace vorlan::nexrad {

// Owns everything; refers to nothing in the stream it came from. Its lists
// are charged to the budget of the read that decodes it.
struct DecodedRecord {
    explicit DecodedRecord(GridBudget& budget) : radials(charged_vector<Radial>(budget, "decoded radials")) {}

    ChargedVector<Radial> radials;  // message order
    std::optional<VcpMessage> vcp;
    std::optional<SiteConstants> volume_block;
    std::optional<RdaStatus> rda_status;
};

// What the records of an archive hold together, merged in record order.
struct DecodedRecords {
    explicit DecodedRecords(GridBudget& budget)
        : radials(charged_vector<ChargedVector<Radial>>(budget, "decoded records")) {}

    ChargedVector<ChargedVector<Radial>> radials;  // record order; lists only for records that held radials
    std::optional<VcpMessage> vcp;                 // each of these the first met
    std::optional<SiteConstants> volume_block;
    std::optional<RdaStatus> rda_status;
};

// Decodes one message stream, each radial's gate words charged to `budget`
// before it is kept and its list charged as it grows. Fails as
// parse_messages fails (as Decode) or with the budget's refusal.
Result<DecodedRecord> decode_record(std::span<const std::byte> stream, GridBudget& budget);

// Appends `record` to `records`: its radials as one more list, its pattern,
// site constants and status where none came before. A record that holds
// nothing leaves nothing behind. Throws BudgetRefusal when the list of lists
// cannot grow.
void merge_record(DecodedRecords& records, DecodedRecord record);

// decompress_record then decode_record of every LDM record of `buffer` on the
// process-wide pool, merged in record order; each decompressed stream is
// released once its record is decoded, and only a window of records is held
// at a time, so what the buffer costs beyond its own bytes is what its
// records keep. What each record inflates to is charged to `budget` too
// (decompress_record_into), so that records which keep nothing are bounded. A framing failure comes before any record is decoded; then
// the failure of the first record that fails, as on one worker, is the
// result (no partial result); running out of memory is a Decompression
// failure of the record concerned. Decoder failures come back as Decode.
Result<DecodedRecords> decode_records_parallel(std::span<const std::byte> buffer, GridBudget& budget);

}  // namespace vorlan::nexrad
