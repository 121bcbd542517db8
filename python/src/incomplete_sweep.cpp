// Parsing of the incomplete-sweep policy.
#include "incomplete_sweep.hpp"

#include <string>

#include "arguments.hpp"
#include "converters.hpp"
#include "py_values.hpp"
#include "util/text.hpp"

namespace vorlan::py {

// Comparisons are exact and case-sensitive, so "Keep" or " keep" falls through to the ValueError
// below.
std::optional<nexrad::IncompleteSweepPolicy> parse_incomplete_sweep(std::string_view text) {
    using nexrad::IncompleteSweepPolicy;
    if (text == "keep") return IncompleteSweepPolicy::Keep;
    if (text == "drop") return IncompleteSweepPolicy::Drop;
    if (text == "pad") return IncompleteSweepPolicy::Pad;
    set_error(PyExc_ValueError,
              "invalid incomplete_sweep=" + quoted(text) + ": expected 'keep', 'drop', or 'pad'");
    return std::nullopt;
}

std::optional<nexrad::IncompleteSweepPolicy> incomplete_sweep_argument(PyObject* argument) {
    // An argument not given is parsed as the text "keep", so the default goes through the same
    // path as an explicit value.
    if (argument == nullptr) return parse_incomplete_sweep("keep");
    auto text = noted("incomplete_sweep", convert_text, argument);
    // A failed conversion already carries its Python error and note, so nothing more is set here.
    if (!text) return std::nullopt;
    return parse_incomplete_sweep(*text);
}

}  // namespace vorlan::py
