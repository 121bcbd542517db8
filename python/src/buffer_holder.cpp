// The holder type: not registered in the module, met only as an array's base.
#include "buffer_holder.hpp"

#include "internal_fault.hpp"
#include "process_once.hpp"

namespace vorlan::py {
namespace {

// PyObject_HEAD comes first, so a PyObject* to a holder can be cast to BufferHolder*. data and
// free stay null until adopt_buffer.
struct BufferHolder {
    PyObject_HEAD
    void* data;
    FreeBuffer free;
};

void holder_dealloc(PyObject* self) {
    auto* holder = reinterpret_cast<BufferHolder*>(self);
    // A holder that never adopted a buffer has data null, so dropping it frees nothing.
    if (holder->data != nullptr) holder->free(holder->data);
    // The type is read before tp_free releases self. The Py_DECREF comes last because instances of
    // a heap type hold a reference to their type.
    PyTypeObject* type = Py_TYPE(self);
    type->tp_free(self);
    Py_DECREF(type);
}

PyType_Slot HOLDER_SLOTS[] = {
    {Py_tp_dealloc, reinterpret_cast<void*>(holder_dealloc)},
    {Py_tp_doc, const_cast<char*>("Owns the memory of a NumPy array that _vorlan made without a copy.")},
    {0, nullptr},
};

// With instantiation disallowed, Python code cannot create a holder; only new_buffer_holder makes
// one.
PyType_Spec HOLDER_SPEC = {
    "_vorlan.PyBufferHolder",
    sizeof(BufferHolder),
    0,
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION | Py_TPFLAGS_IMMUTABLETYPE,
    HOLDER_SLOTS,
};

PyTypeObject* holder_type() {
    static ProcessOnce cell;
    return reinterpret_cast<PyTypeObject*>(cell.get([] { return PyType_FromSpec(&HOLDER_SPEC); }));
}

}  // namespace

PyObject* new_buffer_holder() {
    PyTypeObject* type = holder_type();
    // A null type and a failed allocation both end in the throw, which carries the pending Python
    // error.
    PyObject* holder = type != nullptr ? type->tp_alloc(type, 0) : nullptr;
    if (holder == nullptr) throw fault_from_pending_error("Failed to create slice container");
    // tp_alloc's memory is set explicitly to null here, so holder_dealloc skips the free until
    // adopt_buffer runs.
    reinterpret_cast<BufferHolder*>(holder)->data = nullptr;
    reinterpret_cast<BufferHolder*>(holder)->free = nullptr;
    return holder;
}

void adopt_buffer(PyObject* holder, void* data, FreeBuffer free) noexcept {
    // Any earlier buffer is overwritten without being freed, which is why the holder must own
    // nothing yet.
    reinterpret_cast<BufferHolder*>(holder)->data = data;
    reinterpret_cast<BufferHolder*>(holder)->free = free;
}

}  // namespace vorlan::py
