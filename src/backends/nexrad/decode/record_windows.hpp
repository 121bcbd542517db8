// The LDM records of a buffer a window at a time, framing checked first.
#pragma once

#include <span>
#include <vector>

#include "error.hpp"
#include "framing.hpp"

namespace vorlan::nexrad {

// on_window(std::span<const RecordSpan>) -> Result<void> for each window of
// the LDM records of `buffer`, in buffer order, until one fails. A buffer cut
// short fails (as Decode) before any window is handed on, so that nothing
// grows with the number of records but one window's spans.
template <class OnWindow>
Result<void> for_each_record_window(std::span<const std::byte> buffer, OnWindow&& on_window) {
    auto walk = LdmRecordWalk::start(buffer);
    if (!walk) return level2_decode_error(walk.error());
    if (auto framed = check_ldm_framing(*walk); !framed) return level2_decode_error(framed.error());
    std::vector<RecordSpan> window;
    while (true) {
        if (auto next = next_record_window(*walk, window); !next) return level2_decode_error(next.error());
        if (window.empty()) return Ok{};
        VORLAN_TRY(on_window(std::span<const RecordSpan>(window)));
    }
}

}  // namespace vorlan::nexrad
