// read_nexrad_bytes(data, incomplete_sweep="keep"): a volume from memory.
#include "backends/nexrad/level2.hpp"
#include "converters.hpp"
#include "incomplete_sweep.hpp"
#include "module_function.hpp"
#include "module_functions.hpp"
#include "volume_results.hpp"

namespace vorlan::py {
namespace {

constexpr const char* PARAMETERS[] = {"data", "incomplete_sweep"};
constexpr Signature SIGNATURE{"read_nexrad_bytes", PARAMETERS, 1};

PyObject* read_nexrad_bytes(PyObject*, BoundArguments arguments) {
    // The buffer is converted into a copy owned here, which the reader may then take over.
    auto data = noted("data", convert_byte_buffer, arguments[0]);
    if (!data) return nullptr;
    auto policy = incomplete_sweep_argument(arguments[1]);
    if (!policy) return nullptr;
    // The description is built before the next line moves *data away, since GivenInput::bytes
    // reads the buffer itself.
    const auto input = GivenInput::bytes(SIGNATURE.name, *data);
    // The copied bytes move into the reader, so the data is not copied a second time.
    return volume_result(ErrorMapping::ReadNexradBytes, nexrad::read_level2_bytes(std::move(*data), *policy), input);
}

}  // namespace

PyMethodDef READ_NEXRAD_BYTES_FUNCTION = module_function<SIGNATURE, read_nexrad_bytes>(
    "read_nexrad_bytes(data, incomplete_sweep=\"keep\")\n--\n\n"
    "Decodes the NEXRAD Level II volume held in `data` (bytes, bytearray or a sequence of integers 0 to 255, "
    "copied) into a VolumeData. `incomplete_sweep` is \"keep\", \"drop\" or \"pad\", as for read_nexrad.");

}  // namespace vorlan::py
