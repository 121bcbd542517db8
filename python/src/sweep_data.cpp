// The SweepData class.
#include "sweep_data.hpp"

#include <algorithm>

#include "module_function.hpp"
#include "converters.hpp"
#include "moment_data.hpp"
#include "nexrad_attrs.hpp"
#include "numpy_arrays.hpp"
#include "py_class.hpp"
#include "py_values.hpp"
#include "repr_text.hpp"
#include "sigmet_attrs.hpp"

namespace vorlan::py {
namespace {

using S = PySweepData;

// Each getter below converts one field of the held content into a new Python value for each
// access.
PyObject* sweep_number(const S& content) { return to_py(content.metadata.sweep_number); }
PyObject* is_complete(const S& content) { return to_py(content.metadata.is_complete); }
PyObject* fixed_angle(const S& content) { return to_py(content.metadata.fixed_angle); }
// Enum fields go through label(), so Python sees their text names, not their numbers.
PyObject* sweep_mode(const S& content) { return to_py(label(content.metadata.sweep_mode)); }
PyObject* prt_mode(const S& content) { return to_py(label(content.metadata.prt_mode)); }
PyObject* follow_mode(const S& content) { return to_py(label(content.metadata.follow_mode)); }
// The ray count is the length of the time coordinate, and the gate count is the length of range.
PyObject* num_rays(const S& content) { return to_py(content.coordinates.time.size()); }
PyObject* num_gates(const S& content) { return to_py(content.coordinates.range.size()); }
// Each access returns a fresh array copy, so changes made to it in Python never reach the sweep.
PyObject* azimuth(const S& content) { return array_copy_of(content.coordinates.azimuth); }
PyObject* elevation(const S& content) { return array_copy_of(content.coordinates.elevation); }
PyObject* range(const S& content) { return array_copy_of(content.coordinates.range); }
PyObject* time(const S& content) { return array_copy_of(content.coordinates.time); }

// An absent record gives None with a new reference. Otherwise each access makes a new copy object.
PyObject* nexrad_attrs(const S& content) {
    if (!content.metadata.nexrad_attrs) return Py_NewRef(Py_None);
    return PyNexradSweepAttrs::create(*content.metadata.nexrad_attrs);
}

PyObject* sigmet_attrs(const S& content) {
    if (!content.metadata.sigmet_attrs) return Py_NewRef(Py_None);
    return PySigmetSweepAttrs::create(*content.metadata.sigmet_attrs);
}

// The list is the sorted list made in from_record. It never shrinks, so taken moments are still
// listed.
PyObject* moment_names(const S& content) { return to_py_list(content.moment_names); }

// Example: sweep 3 at 0.5 degrees, with 720 time values, 1832 ranges and 4 names, reads
// SweepData(sweep=3, angle=0.50°, rays=720, gates=1832, moments=4).
PyObject* repr(const S& content) {
    // U+00B0 DEGREE SIGN in UTF-8.
    std::string text = "SweepData(sweep=" + std::to_string(content.metadata.sweep_number) +
                       ", angle=" + fixed_text(content.metadata.fixed_angle, 2) + "\xC2\xB0, rays=" +
                       std::to_string(content.coordinates.time.size()) +
                       ", gates=" + std::to_string(content.coordinates.range.size()) +
                       ", moments=" + std::to_string(content.moment_names.size()) + ")";
    return to_py(text);
}

// The single parameter, name; the count in GET_MOMENT has to match it.
constexpr const char* GET_MOMENT_PARAMETERS[] = {"name"};
constexpr Signature GET_MOMENT{"SweepData.get_moment", GET_MOMENT_PARAMETERS, 1};

// The moment called `name` as a new MomentData, or None when there is no such
// moment or it was taken before.
PyObject* get_moment(PyObject* self, BoundArguments bound) {
    // The exclusive borrow is held for the whole call because take() changes the slot. If another
    // borrow is active, a conflict is raised instead.
    auto& object = instance_of<S>(self);
    ExclusiveBorrow borrow(object.borrow);
    if (!borrow) return ExclusiveBorrow::raise_conflict();
    // The name is converted after the borrow is taken. On failure the borrow is released when the
    // function returns.
    auto name = noted("name", convert_text, bound[0]);
    if (!name) return nullptr;
    auto slot = object.content.moments.find(*name);
    // An unknown name is not an error; it returns None, just as a moment already taken does.
    if (slot == object.content.moments.end()) return Py_NewRef(Py_None);
    // take() empties the slot, so a second get_moment with the same name returns None on the next
    // line.
    std::optional<MomentData> moment = slot->second.take();
    if (!moment) return Py_NewRef(Py_None);
    // The taken record is turned into MomentData content and wrapped. It does not go back into the
    // slot if wrapping fails.
    return PyMomentData::create(PyMomentData::from_record(std::move(*moment)));
}

// Every getter is read-only. The coordinate getters copy, and the attrs getters build a new object
// per read.
PyGetSetDef ATTRIBUTES[] = {
    {"sweep_number", getter<S, sweep_number>, nullptr, "Sweep number as the format carries it.", nullptr},
    {"is_complete", getter<S, is_complete>, nullptr, "False only for a sweep known to be partial.", nullptr},
    {"fixed_angle", getter<S, fixed_angle>, nullptr, "Degrees: target elevation of a PPI, azimuth of an RHI.", nullptr},
    {"sweep_mode", getter<S, sweep_mode>, nullptr, "Scan geometry, e.g. \"azimuth_surveillance\".", nullptr},
    {"prt_mode", getter<S, prt_mode>, nullptr, "Pulse-repetition mode, or \"not_set\".", nullptr},
    {"follow_mode", getter<S, follow_mode>, nullptr, "Antenna follow mode, or \"not_set\".", nullptr},
    {"num_rays", getter<S, num_rays>, nullptr, "Number of rays.", nullptr},
    {"num_gates", getter<S, num_gates>, nullptr, "Number of gates.", nullptr},
    {"azimuth", getter<S, azimuth>, nullptr, "Azimuth per ray, degrees (a new float32 array).", nullptr},
    {"elevation", getter<S, elevation>, nullptr, "Elevation per ray, degrees (a new float32 array).", nullptr},
    {"range", getter<S, range>, nullptr, "Distance of each gate, metres (a new float32 array).", nullptr},
    {"time", getter<S, time>, nullptr,
     "Time per ray, seconds since 1970-01-01 UTC, NaN when unknown (a new float64 array). A CfRadial1 sweep holds "
     "the file's time values as stored, in the file's own units: VolumeMetadata.attributes[\"time_units\"], "
     "e.g. \"seconds since 2021-10-11T20:17:33Z\".",
     nullptr},
    {"nexrad_attrs", getter<S, nexrad_attrs>, nullptr, "A new NexradSweepAttrs copy, or None.", nullptr},
    {"sigmet_attrs", getter<S, sigmet_attrs>, nullptr, "A new SigmetSweepAttrs copy, or None.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// moment_names runs under a shared borrow with no arguments. get_moment binds its one argument
// through GET_MOMENT, either positionally or as name=.
PyMethodDef METHODS[] = {
    {"moment_names", shared_method<S, moment_names>, METH_NOARGS,
     "moment_names($self)\n--\n\nThe names of all moments of the sweep, sorted, taken ones included."},
    {"get_moment", as_method(fastcall_entry<GET_MOMENT, get_moment>),
     METH_FASTCALL | METH_KEYWORDS,
     "get_moment($self, name)\n--\n\nTakes the moment called `name` out of the sweep as a MomentData; None when "
     "there is no such moment or it was taken before."},
    {nullptr, nullptr, 0, nullptr},
};

// The repr runs under a shared borrow, so it is refused while get_moment holds the exclusive one.
PyType_Slot SLOTS[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(dealloc_instance<S>)},
    {Py_tp_doc, const_cast<char*>("One sweep of a volume. Each moment moves out on its first get_moment(); the "
                                  "coordinate arrays are copied on each access.")},
    {Py_tp_getset, ATTRIBUTES},
    {Py_tp_methods, METHODS},
    {Py_tp_repr, reinterpret_cast<void*>(shared_access<S, repr>)},
    {0, nullptr},
};

// The basic size is that of the Instance wrapper, which holds the content along with its borrow
// state.
PyType_Spec TYPE_SPEC = {"builtins.SweepData", sizeof(Instance<S>), 0, CLASS_FLAGS, SLOTS};

}  // namespace

// Metadata and coordinates are moved in directly. The two empty braces start the name list and the
// slot map empty.
PySweepData PySweepData::from_record(SweepData sweep) {
    PySweepData content{std::move(sweep.metadata), std::move(sweep.coordinates), {}, {}};
    content.moment_names.reserve(sweep.moments.size());
    // The names are collected before the extraction loop below empties sweep.moments.
    for (const auto& entry : sweep.moments) content.moment_names.push_back(entry.first);
    // std::string compares by unsigned bytes, as UTF-8 order wants.
    std::sort(content.moment_names.begin(), content.moment_names.end());
    // The slot map gets room for every moment up front, so the emplace loop below does not rehash.
    content.moments.reserve(sweep.moments.size());
    // Extracting each node moves its key and value out without copying. The loop ends once the
    // source map is empty.
    while (!sweep.moments.empty()) {
        auto node = sweep.moments.extract(sweep.moments.begin());
        // Each moment goes into a present TakeOnce slot under its original name.
        content.moments.emplace(std::move(node.key()), TakeOnce<MomentData>(std::move(node.mapped())));
    }
    return content;
}

// The class is built from TYPE_SPEC on first use and reused after that.
PyTypeObject* PySweepData::type() { return class_object<PySweepData>(TYPE_SPEC); }

// The content is moved into the new instance.
PyObject* PySweepData::create(PySweepData content) { return create_instance(std::move(content)); }

}  // namespace vorlan::py
