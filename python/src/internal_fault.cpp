// The process-wide internal-fault exception type.
#include "internal_fault.hpp"

#include "process_once.hpp"
#include "py_ref.hpp"
#include "py_values.hpp"

namespace vorlan::py {
namespace {

constexpr const char* FAULT_DOC =
    "Raised when the _vorlan module meets a broken internal invariant. The call that met it is "
    "abandoned and nothing it built is returned; the process keeps running. This is a bug in "
    "the module, never a property of the input.";

PyObject* internal_fault_type() {
    static ProcessOnce cell;
    return cell.get([] {
        // BaseException as the base keeps `except Exception` from catching it; a null result
        // leaves the creation error pending for raise_internal_fault to replace.
        return PyErr_NewExceptionWithDoc("_vorlan.InternalFault", FAULT_DOC, PyExc_BaseException, nullptr);
    });
}

}  // namespace

PyObject* raise_internal_fault(const std::string& message) {
    PyObject* type = internal_fault_type();
    // Without its own type the fault still surfaces, as SystemError.
    PyErr_SetString(type != nullptr ? type : PyExc_SystemError, message.c_str());
    return nullptr;
}

InternalFault fault_from_pending_error(const std::string& context) {
    // Taking the raised exception also clears the error indicator, so PyObject_Str below runs with
    // no error pending; with nothing pending the detail stays "unknown error".
    PyRef error = PyRef::steal(PyErr_GetRaisedException());
    std::string detail = "unknown error";
    if (error) {
        PyRef text = PyRef::steal(PyObject_Str(error.get()));
        if (text) {
            if (auto utf8 = utf8_of(text.get())) detail = *utf8;
        }
        // Clears any error left by str() or the UTF-8 conversion, so the caller gets back a state
        // with no error pending.
        PyErr_Clear();
    }
    // For context "load" and a pending ValueError("bad") the message is "load: bad".
    return InternalFault(context + ": " + detail);
}

}  // namespace vorlan::py
