// auto_backend_name(path): which backend recognises a file.
#include "backends/registry.hpp"
#include "converters.hpp"
#include "error_mapping.hpp"
#include "module_function.hpp"
#include "module_functions.hpp"
#include "py_values.hpp"

namespace vorlan::py {
namespace {

// One parameter and one required, so a call with no argument raises "missing required argument
// 'path'".
constexpr const char* PARAMETERS[] = {"path"};
constexpr Signature SIGNATURE{"auto_backend_name", PARAMETERS, 1};

PyObject* auto_backend_name(PyObject*, BoundArguments arguments) {
    // A path that is not a str fails here with TypeError, noted "while processing 'path'".
    auto path = noted("path", convert_text, arguments[0]);
    if (!path) return nullptr;
    auto backend = backends::auto_backend(*path);
    // The lookup's error becomes a Python exception through the AutoBackend mapping; the null
    // return tells the interpreter one is set.
    if (!backend) return raise_radar_error(ErrorMapping::AutoBackend, backend.error());
    return to_py((*backend)->name());
}

}  // namespace

// The first line and the "--" line form the text signature that introspection reads; the rest is
// the docstring.
PyMethodDef AUTO_BACKEND_NAME_FUNCTION = module_function<SIGNATURE, auto_backend_name>(
    "auto_backend_name(path)\n--\n\n"
    "The name of the backend that recognises the file at `path`: \"cfradial1\", \"nexrad_level2\", \"sigmet\" "
    "or \"nexrad_level3\". Only recognises, never decodes; raises RuntimeError when no backend does.");

}  // namespace vorlan::py
