// nexrad_record_moment_encoding and nexrad_sweep_moment_encoding: the MSG_31
// radials of a record or span and each moment's on-wire encoding, as a dict.
#include <cmath>

#include "backends/nexrad/demux/encoding.hpp"
#include "error_mapping.hpp"
#include "gil_release.hpp"
#include "module_function.hpp"
#include "module_functions.hpp"
#include "moment_arguments.hpp"
#include "numpy_arrays.hpp"
#include "py_values.hpp"

namespace vorlan::py {
namespace {

using nexrad::demux::EncodingReport;
using nexrad::demux::MomentEncodingSummary;

// Sets dict[key] = value, taking over the new reference `value`.
bool put(PyObject* dict, const char* key, PyObject* value) {
    // Taking ownership first means `value` is released on every path, and PyDict_SetItemString
    // adds the dict's own reference. A null `value` (a failed conversion, its error still set)
    // makes put answer false, so a chain of && calls stops at the first entry that could not be
    // made.
    PyRef owned = PyRef::steal(value);
    return owned && PyDict_SetItemString(dict, key, owned.get()) == 0;
}

// One moment's encoding as a dict: the summary's fields as stored plus the derived CF pair. On any
// failure it answers null with the interpreter's error set, and the PyRef frees the partly filled
// dict.
PyObject* summary_to_dict(const MomentEncodingSummary& summary) {
    PyRef dict = PyRef::steal(PyDict_New());
    if (!dict) return nullptr;
    // The CF pair that undoes (raw - offset) / scale; a scale that is zero,
    // subnormal, infinite or NaN has no usable reciprocal.
    const double scale = summary.scale;
    const double offset = summary.offset;
    const bool usable = std::isnormal(summary.scale);
    // With scale 2 and offset 66, scale_factor is 0.5 and add_offset is -33, so raw 100 gives 100
    // * 0.5 - 33 = 17, the same as (100 - 66) / 2.
    const double scale_factor = usable ? 1.0 / scale : 1.0;
    // For an unusable scale the pair falls back to scale_factor 1 and add_offset -offset, so a
    // reader still gets raw - offset and no division by zero or NaN takes place.
    const double add_offset = usable ? -offset / scale : -offset;
    // Python dicts keep insertion order, so the order of these calls is the key order callers see.
    const bool filled = put(dict.get(), "word_size", to_py(summary.word_size)) &&
                        put(dict.get(), "scale", to_py(summary.scale)) &&
                        put(dict.get(), "offset", to_py(summary.offset)) &&
                        put(dict.get(), "gate_count", to_py(summary.gate_count)) &&
                        put(dict.get(), "max_gate_count", to_py(summary.max_gate_count)) &&
                        put(dict.get(), "first_gate_km", to_py(summary.first_gate_km)) &&
                        put(dict.get(), "gate_interval_km", to_py(summary.gate_interval_km)) &&
                        put(dict.get(), "radials_present", to_py(summary.radials_present)) &&
                        put(dict.get(), "uniform", to_py(summary.uniform)) &&
                        put(dict.get(), "scale_factor", to_py(scale_factor)) &&
                        put(dict.get(), "add_offset", to_py(add_offset));
    return filled ? dict.release() : nullptr;
}

// Maps each moment's short name to its summary, in ALL_MOMENT_KINDS order. A moment whose summary
// is empty gets no key at all rather than None.
PyObject* moments_to_dict(const EncodingReport& report) {
    PyRef dict = PyRef::steal(PyDict_New());
    if (!dict) return nullptr;
    for (const nexrad::MomentKind kind : nexrad::ALL_MOMENT_KINDS) {
        const auto& summary = report.moments[nexrad::index_of(kind)];
        if (!summary) continue;
        // The name is copied into a std::string so that c_str() gives put a NUL-terminated key.
        const std::string name(nexrad::short_name(kind));
        // A null from summary_to_dict reaches put as a failed value, and returning here lets the
        // PyRef free the partial dict.
        if (!put(dict.get(), name.c_str(), summary_to_dict(*summary))) return nullptr;
    }
    return dict.release();
}

// The report as a dict with its keys in a fixed order. Needs the interpreter
// lock.
PyObject* encoding_to_dict(const EncodingReport& report) {
    PyRef dict = PyRef::steal(PyDict_New());
    if (!dict) return nullptr;
    // array_copy_of copies each per-radial vector and throws InternalFault instead of answering
    // null. The dict's PyRef still frees the partial dict as the exception unwinds. The nested
    // moments dict is added last.
    const bool filled = put(dict.get(), "radial_count", to_py(report.radial_count)) &&
                        put(dict.get(), "azimuth", array_copy_of(report.azimuth)) &&
                        put(dict.get(), "elevation", array_copy_of(report.elevation)) &&
                        put(dict.get(), "azimuth_number", array_copy_of(report.azimuth_number)) &&
                        put(dict.get(), "elevation_number", array_copy_of(report.elevation_number)) &&
                        put(dict.get(), "collection_time_ms", array_copy_of(report.collection_time_ms)) &&
                        put(dict.get(), "modified_julian_date", array_copy_of(report.modified_julian_date)) &&
                        put(dict.get(), "moments", moments_to_dict(report));
    return filled ? dict.release() : nullptr;
}

// Converts the one byte argument, inspects without the interpreter lock and
// builds the dict once the lock is back.
template <class Inspect>
PyObject* moment_encoding(PyObject* argument, const char* name, Inspect&& inspect) {
    // A failed conversion leaves its error set and answers nothing, so null goes straight back to
    // the caller.
    auto input = noted(name, ByteArgument::convert, argument);
    if (!input) return nullptr;
    // The lambda's scope ends GilRelease, taking the lock back before `report` is looked at.
    // Inside it only the converted bytes, owned by this frame, may be used, and no Python object.
    auto report = [&] {
        GilRelease unlocked;
        return inspect(input->bytes());
    }();
    // A failed inspection is turned into a Python exception through the PerMoment mapping.
    if (!report) return raise_radar_error(ErrorMapping::PerMoment, report.error());
    // Building the dict needs the interpreter lock, which is why it waits until the lambda has
    // returned.
    return encoding_to_dict(*report);
}

constexpr const char* RECORD_PARAMETERS[] = {"record"};
constexpr Signature RECORD_SIGNATURE{"nexrad_record_moment_encoding", RECORD_PARAMETERS, 1};

// Hands the single bound argument to the record inspector, labelled "record" for conversion
// errors.
PyObject* nexrad_record_moment_encoding(PyObject*, BoundArguments arguments) {
    return moment_encoding(arguments[0], "record", nexrad::demux::record_moment_encoding);
}

constexpr const char* SWEEP_PARAMETERS[] = {"span"};
constexpr Signature SWEEP_SIGNATURE{"nexrad_sweep_moment_encoding", SWEEP_PARAMETERS, 1};

PyObject* nexrad_sweep_moment_encoding(PyObject*, BoundArguments arguments) {
    return moment_encoding(arguments[0], "span", nexrad::demux::sweep_moment_encoding);
}

}  // namespace

// The "name(args)\n--\n\n" opening is the form from which CPython takes the text signature that
// inspect shows.
PyMethodDef NEXRAD_RECORD_MOMENT_ENCODING_FUNCTION =
    module_function<RECORD_SIGNATURE, nexrad_record_moment_encoding>(
        "nexrad_record_moment_encoding(record)\n--\n\n"
        "The MSG_31 radials of one decompressed NEXRAD Level II LDM record (per-radial azimuth, elevation, "
        "numbers, times) and, per moment, its on-wire encoding: word size, scale, offset, gate counts, how many "
        "radials carry it, whether it stays uniform, and the CF scale_factor/add_offset. No gate is decoded.");

PyMethodDef NEXRAD_SWEEP_MOMENT_ENCODING_FUNCTION = module_function<SWEEP_SIGNATURE, nexrad_sweep_moment_encoding>(
    "nexrad_sweep_moment_encoding(span)\n--\n\n"
    "The same dict as nexrad_record_moment_encoding for a span of compressed LDM records (or one uncompressed "
    "stream), its records inspected in parallel and folded in record order.");

}  // namespace vorlan::py
