// auto_backend_name_for_bytes(head): which backend recognises a byte prefix.
#include "backends/registry.hpp"
#include "converters.hpp"
#include "error_mapping.hpp"
#include "module_function.hpp"
#include "module_functions.hpp"
#include "py_values.hpp"

namespace vorlan::py {
namespace {

constexpr const char* PARAMETERS[] = {"head"};
constexpr Signature SIGNATURE{"auto_backend_name_for_bytes", PARAMETERS, 1};

PyObject* auto_backend_name_for_bytes(PyObject*, BoundArguments arguments) {
    // Bytes and bytearray are copied into an owned buffer, and other sequences must hold integers
    // 0 to 255. A str is refused with TypeError, noted "while processing 'head'".
    auto head = noted("head", convert_byte_buffer, arguments[0]);
    if (!head) return nullptr;
    // Recognition reads only the owned copy in *head, which lives until this function returns.
    auto backend = backends::auto_backend_for_bytes(*head);
    if (!backend) return raise_radar_error(ErrorMapping::AutoBackend, backend.error());
    // The backend's name comes back as a new Python str through to_py.
    return to_py((*backend)->name());
}

}  // namespace

PyMethodDef AUTO_BACKEND_NAME_FOR_BYTES_FUNCTION = module_function<SIGNATURE, auto_backend_name_for_bytes>(
    "auto_backend_name_for_bytes(head)\n--\n\n"
    "The name of the backend that recognises a file starting with the bytes `head` (bytes, bytearray or a "
    "sequence of integers 0 to 255): \"cfradial1\", \"nexrad_level2\", \"sigmet\" or \"nexrad_level3\". Raises "
    "RuntimeError when no backend does.");

}  // namespace vorlan::py
