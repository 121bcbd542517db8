// The MomentData class.
#include "moment_data.hpp"

#include "numpy_arrays.hpp"
#include "py_class.hpp"
#include "py_values.hpp"
#include "util/text.hpp"

namespace vorlan::py {
namespace {

using M = PyMomentData;

PyObject* name(const M& content) { return to_py(content.name); }
PyObject* units(const M& content) { return to_py(content.units); }
PyObject* standard_name(const M& content) { return to_py(content.standard_name); }
PyObject* long_name(const M& content) { return to_py(content.long_name); }
PyObject* optional_float(const std::optional<float>& value) {
    // A new reference to None for an absent packing value, else a Python float.
    if (!value) return Py_NewRef(Py_None);
    return to_py(*value);
}
PyObject* fill_value(const M& content) { return optional_float(content.fill_value); }
PyObject* scale_factor(const M& content) { return optional_float(content.scale_factor); }
PyObject* add_offset(const M& content) { return optional_float(content.add_offset); }
// Built from the kept counts rather than the grid, so shape still answers after data() has taken
// the grid; "(nn)" makes a tuple of two Py_ssize_t values.
PyObject* shape(const M& content) { return Py_BuildValue("(nn)", static_cast<Py_ssize_t>(content.rays), static_cast<Py_ssize_t>(content.gates)); }

std::string optional_float_text(const std::optional<float>& value) {
    return value ? format_float(*value) : "None";
}

PyObject* repr(const M& content) {
    // For an unconsumed 720 x 1832 moment named DBZH with units dBZ and no packing values this
    // gives MomentData(name='DBZH', units='dBZ', shape=(720, 1832), fill_value=None,
    // scale_factor=None, add_offset=None, owned).
    std::string text = "MomentData(name='" + content.name + "', units='" + content.units + "', shape=(" +
                       std::to_string(content.rays) + ", " + std::to_string(content.gates) +
                       "), fill_value=" + optional_float_text(content.fill_value) +
                       ", scale_factor=" + optional_float_text(content.scale_factor) +
                       ", add_offset=" + optional_float_text(content.add_offset) + ", " +
                       (content.data.taken() ? "consumed" : "owned") + ")";
    return to_py(text);
}

// The grid becomes the array's memory. array_over_grid loads NumPy before it
// touches the grid, and the slot is marked taken only once the array holds
// the buffer, so no failure on the way loses the grid.
PyObject* data(M& content) {
    // Checking the taken state first gives the documented RuntimeError on a second call instead of
    // reaching an empty slot.
    if (content.data.taken()) {
        PyErr_SetString(PyExc_RuntimeError, "MomentData.data() has already been consumed");
        return nullptr;
    }
    PyObject* array = array_over_grid(*content.data.peek());
    (void)content.data.take();
    return array;
}

// Every entry has a null setter, so all these attributes are read-only; the list ends with the
// all-null sentinel the interpreter needs.
PyGetSetDef ATTRIBUTES[] = {
    {"name", getter<M, name>, nullptr, "Moment name, e.g. \"DBZH\".", nullptr},
    {"units", getter<M, units>, nullptr, "CF units; empty when unknown.", nullptr},
    {"standard_name", getter<M, standard_name>, nullptr, "CF standard name, or None.", nullptr},
    {"long_name", getter<M, long_name>, nullptr, "CF long name, or None.", nullptr},
    {"fill_value", getter<M, fill_value>, nullptr,
     "Stored value of a gate without a value, as a float; None when the moment has none.", nullptr},
    {"scale_factor", getter<M, scale_factor>, nullptr,
     "Factor from stored to physical values, as a float; None when the moment has none.", nullptr},
    {"add_offset", getter<M, add_offset>, nullptr,
     "Offset from stored to physical values, as a float; None when the moment has none.", nullptr},
    {"shape", getter<M, shape>, nullptr, "(rays, gates); the same before and after data().", nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// data changes the content (it takes the grid) and is wrapped by exclusive_method, while repr only
// reads it and is wrapped by shared_access.
PyMethodDef METHODS[] = {
    {"data", exclusive_method<M, data>, METH_NOARGS,
     "data($self)\n--\n\nThe rays x gates float32 grid as a NumPy array over the moment's own memory, without a "
     "copy: physical = stored x scale_factor + add_offset; gates equal to fill_value have no value (NaN marks a "
     "gate without a value where the format has no fill_value). Works once: a second call raises RuntimeError."},
    {nullptr, nullptr, 0, nullptr},
};

PyType_Slot SLOTS[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(dealloc_instance<M>)},
    {Py_tp_doc, const_cast<char*>("One moment of a sweep. Its grid moves into NumPy without a copy on the first "
                                  "data(); a second data() raises RuntimeError. Name, units, shape and the "
                                  "packing attributes stay available.")},
    {Py_tp_getset, ATTRIBUTES},
    {Py_tp_methods, METHODS},
    {Py_tp_repr, reinterpret_cast<void*>(shared_access<M, repr>)},
    {0, nullptr},
};

// The part of the name before the dot becomes the class's __module__; the instance size is that of
// Instance<M>.
PyType_Spec TYPE_SPEC = {"builtins.MomentData", sizeof(Instance<M>), 0, CLASS_FLAGS, SLOTS};

}  // namespace

PyMomentData PyMomentData::from_record(MomentData moment) {
    // The shape is read before the grid moves into the TakeOnce, so rays and gates keep the
    // original dimensions after the grid leaves.
    std::size_t rays = moment.data.rows();
    std::size_t gates = moment.data.columns();
    // Strings and the grid are moved, the optional floats copied; the braced initialiser follows
    // the field order of PyMomentData.
    return PyMomentData{std::move(moment.name),
                        std::move(moment.units),
                        std::move(moment.standard_name),
                        std::move(moment.long_name),
                        moment.fill_value,
                        moment.scale_factor,
                        moment.add_offset,
                        rays,
                        gates,
                        TakeOnce<Grid<float>>(std::move(moment.data))};
}

// The class object is built from TYPE_SPEC on first use.
PyTypeObject* PyMomentData::type() { return class_object<PyMomentData>(TYPE_SPEC); }

// Moves the content into a new instance.
PyObject* PyMomentData::create(PyMomentData content) { return create_instance(std::move(content)); }

}  // namespace vorlan::py
