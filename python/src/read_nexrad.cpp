// read_nexrad(path, incomplete_sweep="keep"): a whole Level II volume from a file.
#include "backends/nexrad/level2.hpp"
#include "converters.hpp"
#include "incomplete_sweep.hpp"
#include "module_function.hpp"
#include "module_functions.hpp"
#include "volume_results.hpp"

namespace vorlan::py {
namespace {

constexpr const char* PARAMETERS[] = {"path", "incomplete_sweep"};
constexpr Signature SIGNATURE{"read_nexrad", PARAMETERS, 1};

PyObject* read_nexrad(PyObject*, BoundArguments arguments) {
    // The path is converted before the policy, so a bad path is reported even when the policy is
    // bad too.
    auto path = noted("path", convert_text, arguments[0]);
    if (!path) return nullptr;
    // The second argument names the incomplete-sweep policy. A value it cannot accept answers null
    // with its error set, before any file is opened.
    auto policy = incomplete_sweep_argument(arguments[1]);
    if (!policy) return nullptr;
    // The whole decode runs with the chosen policy. ReadNexradFile and the file-style GivenInput
    // decide how a failure is raised.
    return volume_result(ErrorMapping::ReadNexradFile, nexrad::read_level2_file(*path, *policy),
                         GivenInput::file(SIGNATURE.name, *path));
}

}  // namespace

// "drop" still lists the dropped sweeps in incomplete_sweeps, and "pad" fills them out to a full
// circle of azimuth bins.
PyMethodDef READ_NEXRAD_FUNCTION = module_function<SIGNATURE, read_nexrad>(
    "read_nexrad(path, incomplete_sweep=\"keep\")\n--\n\n"
    "Decodes every moment of every sweep of the NEXRAD Level II file at `path` into a VolumeData. "
    "`incomplete_sweep` says what happens to sweeps known to be partial: \"keep\" them as they are, \"drop\" "
    "them (they stay listed in incomplete_sweeps) or \"pad\" them onto a full circle of azimuth bins.");

}  // namespace vorlan::py
