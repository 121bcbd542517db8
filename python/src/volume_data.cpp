// The VolumeData class.
#include "volume_data.hpp"

#include <algorithm>

#include "module_function.hpp"
#include "converters.hpp"
#include "py_class.hpp"
#include "py_values.hpp"
#include "sweep_data.hpp"
#include "volume_metadata.hpp"

namespace vorlan::py {
namespace {

using V = PyVolumeData;

// create takes its record by value, so each access copies the metadata into a new object.
PyObject* metadata(const V& content) { return PyVolumeMetadata::create(content.metadata); }
// The vector keeps its moved-out entries, so the count includes sweeps already taken.
PyObject* num_sweeps(const V& content) { return to_py(content.sweeps.size()); }
// The positions come from the metadata, and they are not changed as sweeps are taken.
PyObject* incomplete_sweeps(const V& content) { return to_py_list(content.metadata.incomplete_sweeps); }

PyObject* repr(const V& content) {
    // consumed counts the true flags. Example: five sweeps with two taken gives
    // VolumeData(instrument='ABCD', sweeps=5, consumed=2).
    auto consumed = std::count(content.taken.begin(), content.taken.end(), true);
    std::string text = "VolumeData(instrument='" + content.metadata.instrument_name +
                       "', sweeps=" + std::to_string(content.sweeps.size()) +
                       ", consumed=" + std::to_string(consumed) + ")";
    return to_py(text);
}

// The single parameter, index; the count in GET_SWEEP has to match it.
constexpr const char* GET_SWEEP_PARAMETERS[] = {"index"};
constexpr Signature GET_SWEEP{"VolumeData.get_sweep", GET_SWEEP_PARAMETERS, 1};

// Sweep `index` as a new SweepData; each sweep can be taken once.
PyObject* get_sweep(PyObject* self, BoundArguments bound) {
    auto& object = instance_of<V>(self);
    // The exclusive borrow stops a second caller from reading or taking while the flag and the
    // sweep change.
    ExclusiveBorrow borrow(object.borrow);
    if (!borrow) return ExclusiveBorrow::raise_conflict();
    // The index is converted after the borrow is held; on failure null is returned and the borrow
    // is released.
    auto index = noted("index", convert_index, bound[0]);
    if (!index) return nullptr;
    // A past-the-end index raises RuntimeError; for example, with five sweeps, index 5 is refused.
    if (*index >= object.content.sweeps.size()) {
        return PyErr_Format(PyExc_RuntimeError, "Invalid sweep index: %zu", *index);
    }
    // A second request for the same index is refused before anything is moved.
    if (object.content.taken[*index])
        return PyErr_Format(PyExc_RuntimeError, "Sweep %zu has already been consumed", *index);
    // The flag is set before the sweep is moved out, so a later call sees it as consumed even if
    // wrapping fails.
    object.content.taken[*index] = true;
    // The moved-from entry stays in the vector, so the positions of the other sweeps do not shift.
    return PySweepData::create(PySweepData::from_record(std::move(object.content.sweeps[*index])));
}

// These attributes read only metadata and the sweep count, so they keep working after every sweep
// is taken.
PyGetSetDef ATTRIBUTES[] = {
    {"metadata", getter<V, metadata>, nullptr, "A new VolumeMetadata copy of the volume's metadata on each access.", nullptr},
    {"num_sweeps", getter<V, num_sweeps>, nullptr, "Number of sweeps, taken ones included.", nullptr},
    {"incomplete_sweeps", getter<V, incomplete_sweeps>, nullptr, "Positions, among all decoded sweeps, of the sweeps known to be partial.", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// get_sweep binds its one argument through GET_SWEEP, either positionally or as index=.
PyMethodDef METHODS[] = {
    {"get_sweep", as_method(fastcall_entry<GET_SWEEP, get_sweep>), METH_FASTCALL | METH_KEYWORDS,
     "get_sweep($self, index)\n--\n\nTakes sweep `index` out of the volume as a SweepData; a sweep can be taken "
     "once."},
    {nullptr, nullptr, 0, nullptr},
};

// The repr runs under a shared borrow and is refused while get_sweep holds the exclusive one.
PyType_Slot SLOTS[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(dealloc_instance<V>)},
    {Py_tp_doc, const_cast<char*>("A decoded radar volume. Each sweep moves out on its first get_sweep(); the "
                                  "metadata stays available after all sweeps are taken.")},
    {Py_tp_getset, ATTRIBUTES},
    {Py_tp_methods, METHODS},
    {Py_tp_repr, reinterpret_cast<void*>(shared_access<V, repr>)},
    {0, nullptr},
};

PyType_Spec TYPE_SPEC = {"builtins.VolumeData", sizeof(Instance<V>), 0, CLASS_FLAGS, SLOTS};

}  // namespace

// The flags start out all false, one per sweep, so the two vectors have the same length.
PyVolumeData PyVolumeData::from_record(VolumeData volume) {
    std::vector<bool> taken(volume.sweeps.size());
    return PyVolumeData{std::move(volume.metadata), std::move(volume.sweeps), std::move(taken)};
}

PyTypeObject* PyVolumeData::type() { return class_object<PyVolumeData>(TYPE_SPEC); }

PyObject* PyVolumeData::create(PyVolumeData content) { return create_instance(std::move(content)); }

}  // namespace vorlan::py
