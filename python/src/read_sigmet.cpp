// read_sigmet(path): a whole SIGMET/IRIS RAW volume from a file.
#include "backends/sigmet/backend.hpp"
#include "converters.hpp"
#include "module_function.hpp"
#include "module_functions.hpp"
#include "volume_results.hpp"

namespace vorlan::py {
namespace {

constexpr const char* PARAMETERS[] = {"path"};
constexpr Signature SIGNATURE{"read_sigmet", PARAMETERS, 1};

// Same pattern as the other file readers: text path, then the backend read. A failure is raised
// through ReadSigmetFile together with the function name and path.
PyObject* read_sigmet(PyObject*, BoundArguments arguments) {
    auto path = noted("path", convert_text, arguments[0]);
    if (!path) return nullptr;
    return volume_result(ErrorMapping::ReadSigmetFile, sigmet::SigmetBackend().read(*path),
                         GivenInput::file(SIGNATURE.name, *path));
}

}  // namespace

// Only the path is taken, because this reader has no incomplete-sweep policy.
PyMethodDef READ_SIGMET_FUNCTION = module_function<SIGNATURE, read_sigmet>(
    "read_sigmet(path)\n--\n\n"
    "Decodes every moment of every sweep of the Vaisala SIGMET/IRIS RAW file at `path` into a VolumeData.");

}  // namespace vorlan::py
