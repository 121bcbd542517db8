// MomentEncodingError: a ValueError subclass the per-moment decoders raise.
#include "moment_encoding_error.hpp"

#include "internal_fault.hpp"
#include "process_once.hpp"

namespace vorlan::py {
namespace {

constexpr const char* DOC =
    "The requested output encoding cannot represent the source data exactly.\n\n"
    "Raised by the per-moment NEXRAD decoders when a moment's on-wire word size, scale or offset "
    "cannot be remapped losslessly onto the requested dtype and value grid, or when the requested "
    "output shape is too small to hold the data. The module refuses rather than silently returning "
    "values on the wrong grid. Subclasses ValueError, so `except ValueError` also catches it.";

}  // namespace

PyObject* moment_encoding_error_type() {
    static ProcessOnce cell;
    PyObject* type = cell.get([] {
        // ValueError as the base makes `except ValueError` catch it; the dotted name gives the
        // type the module prefix _vorlan until add_exception sets __module__.
        return PyErr_NewExceptionWithDoc("_vorlan.MomentEncodingError", DOC, PyExc_ValueError, nullptr);
    });
    // A null from the cell means PyErr_NewExceptionWithDoc failed with its error pending;
    // fault_from_pending_error clears that error and folds its text into the thrown InternalFault,
    // so callers see a C++ exception instead of a null.
    if (type == nullptr) throw fault_from_pending_error("Failed to initialize new exception type.");
    return type;
}

}  // namespace vorlan::py
