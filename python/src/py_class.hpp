// The framework shared by the module's eight classes: an instance is the
// interpreter's header, a borrow flag and one plain C++ content value; classes
// are immutable heap types that Python can neither call nor subclass.
#pragma once

#include <Python.h>

#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <utility>

#include "boundary.hpp"
#include "borrow_flag.hpp"
#include "internal_fault.hpp"
#include "process_once.hpp"

namespace vorlan::py {

template <class Content>
struct Instance {
    PyObject_HEAD
    BorrowFlag borrow;
    Content content;
};

template <class Content>
Instance<Content>& instance_of(PyObject* self) noexcept {
    return *reinterpret_cast<Instance<Content>*>(self);
}

// tp_dealloc: releases the content with everything it still holds.
template <class Content>
void dealloc_instance(PyObject* self) {
    auto& object = instance_of<Content>(self);
    PyTypeObject* type = Py_TYPE(self);
    std::destroy_at(&object.content);
    std::destroy_at(&object.borrow);
    type->tp_free(self);
    Py_DECREF(type);
}

// Flags of every class: no instantiation from Python, no subclassing (no
// Py_TPFLAGS_BASETYPE), no attribute dictionary or weak references.
inline constexpr unsigned long CLASS_FLAGS =
    Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION | Py_TPFLAGS_IMMUTABLETYPE;

// The class object of Content made from `type_spec` (borrowed, kept for the
// process), created on the first call. Throws InternalFault when the
// interpreter cannot create it. Needs the interpreter lock.
template <class Content>
PyTypeObject* class_object(PyType_Spec& type_spec) {
    static ProcessOnce cell;
    PyObject* type = cell.get([&type_spec] { return PyType_FromSpec(&type_spec); });
    if (type == nullptr) throw fault_from_pending_error(std::string("Failed to create the class ") + type_spec.name);
    return reinterpret_cast<PyTypeObject*>(type);
}

// A new instance of Content::type() owning `content`; null with the
// interpreter's error when it cannot be allocated (the content is released).
template <class Content>
PyObject* create_instance(Content content) {
    static_assert(std::is_nothrow_move_constructible_v<Content>, "content moves in after allocation");
    PyTypeObject* type = Content::type();
    PyObject* self = PyBaseObject_Type.tp_alloc(type, 0);
    if (self == nullptr) return nullptr;
    auto& object = instance_of<Content>(self);
    new (&object.borrow) BorrowFlag();
    new (&object.content) Content(std::move(content));
    return self;
}

// Runs get(content) under a shared borrow: getters, repr, moment_names.
template <class Content, auto Get>
PyObject* shared_access(PyObject* self) noexcept {
    return guarded([self]() -> PyObject* {
        auto& object = instance_of<Content>(self);
        SharedBorrow borrow(object.borrow);
        if (!borrow) return SharedBorrow::raise_conflict();
        return Get(object.content);
    });
}

// A getset getter over shared_access.
template <class Content, auto Get>
PyObject* getter(PyObject* self, void*) noexcept {
    return shared_access<Content, Get>(self);
}

// A method without arguments whose body reads get(content) under a shared
// borrow.
template <class Content, auto Get>
PyObject* shared_method(PyObject* self, PyObject*) noexcept {
    return shared_access<Content, Get>(self);
}

// A method without arguments whose body takes(content) under the exclusive
// borrow.
template <class Content, auto Take>
PyObject* exclusive_method(PyObject* self, PyObject*) noexcept {
    return guarded([self]() -> PyObject* {
        auto& object = instance_of<Content>(self);
        ExclusiveBorrow borrow(object.borrow);
        if (!borrow) return ExclusiveBorrow::raise_conflict();
        return Take(object.content);
    });
}

}  // namespace vorlan::py
