// scan_nexrad(path): the metadata of a Level II file.
#include "backends/nexrad/level2.hpp"
#include "converters.hpp"
#include "module_function.hpp"
#include "module_functions.hpp"
#include "volume_results.hpp"

namespace vorlan::py {
namespace {

// The single parameter name; the count in SIGNATURE has to match it.
constexpr const char* PARAMETERS[] = {"path"};
constexpr Signature SIGNATURE{"scan_nexrad", PARAMETERS, 1};

PyObject* scan_nexrad(PyObject*, BoundArguments arguments) {
    // The path is taken as text; when the conversion fails, null is returned at once.
    auto path = noted("path", convert_text, arguments[0]);
    if (!path) return nullptr;
    // Only the scan is done, with no moment grids. A failure is raised under ScanNexradFile, with
    // the path as the named input.
    return metadata_result(ErrorMapping::ScanNexradFile, nexrad::scan_level2_file(*path),
                           GivenInput::file(SIGNATURE.name, *path));
}

}  // namespace

PyMethodDef SCAN_NEXRAD_FUNCTION = module_function<SIGNATURE, scan_nexrad>(
    "scan_nexrad(path)\n--\n\n"
    "The VolumeMetadata of the NEXRAD Level II file at `path`: site, time coverage, sweep inventory and NEXRAD "
    "attributes, without building any moment grid.");

}  // namespace vorlan::py
