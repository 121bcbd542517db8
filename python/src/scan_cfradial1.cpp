// scan_cfradial1(path): the metadata of a CfRadial1 file.
#include "backends/cfradial1/backend.hpp"
#include "converters.hpp"
#include "module_function.hpp"
#include "module_functions.hpp"
#include "volume_results.hpp"

namespace vorlan::py {
namespace {

// The single parameter name; the count in SIGNATURE has to match it.
constexpr const char* PARAMETERS[] = {"path"};
constexpr Signature SIGNATURE{"scan_cfradial1", PARAMETERS, 1};

PyObject* scan_cfradial1(PyObject*, BoundArguments arguments) {
    // The path is taken as text; when the conversion fails, the empty result returns null.
    auto path = noted("path", convert_text, arguments[0]);
    if (!path) return nullptr;
    // *path is not moved here, so the file description can be built inside the same call whatever
    // order the arguments are evaluated in.
    return metadata_result(ErrorMapping::ScanCfRadial1File, cfradial1::CfRadial1Backend().scan(*path),
                           GivenInput::file(SIGNATURE.name, *path));
}

}  // namespace

PyMethodDef SCAN_CFRADIAL1_FUNCTION = module_function<SIGNATURE, scan_cfradial1>(
    "scan_cfradial1(path)\n--\n\n"
    "The VolumeMetadata of the CfRadial1 netCDF file at `path`: site, time coverage and sweep inventory, "
    "without reading any moment.");

}  // namespace vorlan::py
