// scan_sigmet(path): the metadata of a SIGMET/IRIS RAW file.
#include "backends/sigmet/backend.hpp"
#include "converters.hpp"
#include "module_function.hpp"
#include "module_functions.hpp"
#include "volume_results.hpp"

namespace vorlan::py {
namespace {

// The single parameter name; the count in SIGNATURE has to match it.
constexpr const char* PARAMETERS[] = {"path"};
constexpr Signature SIGNATURE{"scan_sigmet", PARAMETERS, 1};

PyObject* scan_sigmet(PyObject*, BoundArguments arguments) {
    // The path is taken as text; when the conversion fails, the empty result returns null.
    auto path = noted("path", convert_text, arguments[0]);
    if (!path) return nullptr;
    // The scan reads the metadata without building any moment grid, and errors are raised under
    // ScanSigmetFile. *path is not moved, so the order in which the arguments are built does not
    // matter.
    return metadata_result(ErrorMapping::ScanSigmetFile, sigmet::SigmetBackend().scan(*path),
                           GivenInput::file(SIGNATURE.name, *path));
}

}  // namespace

PyMethodDef SCAN_SIGMET_FUNCTION = module_function<SIGNATURE, scan_sigmet>(
    "scan_sigmet(path)\n--\n\n"
    "The VolumeMetadata of the Vaisala SIGMET/IRIS RAW file at `path`: site, time coverage, sweep inventory and "
    "SIGMET attributes, without building any moment grid.");

}  // namespace vorlan::py
