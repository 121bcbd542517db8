// The decoded Level II volume: every radial of a buffer grouped into sweeps in
// file order, with the coverage pattern, site constants and RDA status.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "../../../errors.hpp"
#include "../../../util/grid_budget.hpp"
#include "messages/msg2.hpp"
#include "messages/msg5.hpp"
#include "radial.hpp"

namespace vorlan::nexrad {

struct DecodedSweep {
    std::vector<Radial> radials;  // file order; never empty
    bool is_complete;             // started, closed and (by spacing) full
    std::uint8_t elevation_number;  // of the first radial, as carried
};

// Sweep positions are the sweep indices used everywhere downstream; cut i of
// `vcp` describes sweep i, by position only.
struct DecodedVolume {
    VcpMessage vcp;  // the first MSG_5, else synthesised from the radials
    std::vector<DecodedSweep> sweeps;
    std::optional<SiteConstants> volume_block;
    std::optional<RdaStatus> rda_status;
    std::optional<std::string> header_station;  // of the 24-byte volume header
    std::optional<UtcDateTime> header_time;     // likewise
};

// Decodes a whole Archive II buffer, LDM record stream or joined chunk list
// (only read). Records are decoded on the worker pool, each kept radial
// charged to `budget`. Fails with RadarError::Decode carrying the
// Level2Error's text, or with the budget's refusal; no partial volume.
Result<DecodedVolume> decode_archive(std::span<const std::byte> buffer, GridBudget& budget);

// The same with a budget of its own for the buffer (a scan, which builds no
// grid).
Result<DecodedVolume> decode_archive(std::span<const std::byte> buffer);

}  // namespace vorlan::nexrad
