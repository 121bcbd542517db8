// read_cfradial1(path): a whole CfRadial1 volume from a netCDF file.
#include "backends/cfradial1/backend.hpp"
#include "converters.hpp"
#include "module_function.hpp"
#include "module_functions.hpp"
#include "volume_results.hpp"

namespace vorlan::py {
namespace {

constexpr const char* PARAMETERS[] = {"path"};
constexpr Signature SIGNATURE{"read_cfradial1", PARAMETERS, 1};

// A path that is not text answers null with the converter's error set. Otherwise the backend's
// result goes to volume_result. GivenInput::file passes it the function name and path, and
// ReadCfRadial1File selects how a failure becomes an exception.
PyObject* read_cfradial1(PyObject*, BoundArguments arguments) {
    auto path = noted("path", convert_text, arguments[0]);
    if (!path) return nullptr;
    return volume_result(ErrorMapping::ReadCfRadial1File, cfradial1::CfRadial1Backend().read(*path),
                         GivenInput::file(SIGNATURE.name, *path));
}

}  // namespace

// The docstring promises raw stored values: no fill masking and no scale or offset applied.
PyMethodDef READ_CFRADIAL1_FUNCTION = module_function<SIGNATURE, read_cfradial1>(
    "read_cfradial1(path)\n--\n\n"
    "Reads every sweep of the CfRadial1 netCDF file at `path` into a VolumeData; every two-dimensional "
    "variable becomes a moment holding the stored values (fill values kept, no scaling applied).");

}  // namespace vorlan::py
