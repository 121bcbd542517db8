// The `incomplete_sweep` argument of the Level II read functions.
#pragma once

#include <Python.h>

#include <optional>
#include <string_view>

#include "backends/nexrad/incomplete_sweep_policy.hpp"

namespace vorlan::py {

// "keep", "drop" or "pad", compared exactly; any other text raises ValueError
// "invalid incomplete_sweep=<quoted text>: expected 'keep', 'drop', or 'pad'".
// Needs the interpreter lock.
std::optional<nexrad::IncompleteSweepPolicy> parse_incomplete_sweep(std::string_view text);

// The bound argument (null when not given: "keep") converted as text, a
// failure carrying the note for `incomplete_sweep`, then parsed (a wrong text
// carries no note: it is a check, not a conversion).
std::optional<nexrad::IncompleteSweepPolicy> incomplete_sweep_argument(PyObject* argument);

}  // namespace vorlan::py
