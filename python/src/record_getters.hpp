// Getters of classes whose content is one copied record: each field becomes a
// new Python value on every access.
#pragma once

#include <Python.h>

#include "py_class.hpp"
#include "py_values.hpp"

namespace vorlan::py {

// to_py of content.record.*Field.
template <class Content, auto Field>
PyObject* record_field(const Content& content) {
    return to_py(content.record.*Field);
}

// A getset entry for the record field `Field`, under a shared borrow.
template <class Content, auto Field>
constexpr PyGetSetDef field_attribute(const char* name, const char* doc) {
    return {name, getter<Content, record_field<Content, Field>>, nullptr, doc, nullptr};
}

// Rich comparison by record equality: == and != only; another class, an
// exclusively borrowed right operand or an ordering answer NotImplemented.
template <class Content>
PyObject* compare_records(PyObject* self, PyObject* other, int op) noexcept {
    return guarded([&]() -> PyObject* {
        auto& left = instance_of<Content>(self);
        SharedBorrow left_borrow(left.borrow);
        if (!left_borrow) return SharedBorrow::raise_conflict();
        if ((op != Py_EQ && op != Py_NE) || !PyObject_TypeCheck(other, Content::type())) Py_RETURN_NOTIMPLEMENTED;
        auto& right = instance_of<Content>(other);
        SharedBorrow right_borrow(right.borrow);
        if (!right_borrow) Py_RETURN_NOTIMPLEMENTED;
        bool equal = left.content.record == right.content.record;
        return to_py(op == Py_EQ ? equal : !equal);
    });
}

}  // namespace vorlan::py
