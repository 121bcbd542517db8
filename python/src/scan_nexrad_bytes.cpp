// scan_nexrad_bytes(data): the metadata of a Level II volume in memory.
#include "backends/nexrad/level2.hpp"
#include "converters.hpp"
#include "module_function.hpp"
#include "module_functions.hpp"
#include "volume_results.hpp"

namespace vorlan::py {
namespace {

// The single parameter name; the count in SIGNATURE has to match it.
constexpr const char* PARAMETERS[] = {"data"};
constexpr Signature SIGNATURE{"scan_nexrad_bytes", PARAMETERS, 1};

PyObject* scan_nexrad_bytes(PyObject*, BoundArguments arguments) {
    // The data is copied into an owned byte buffer; a failed conversion ends the call with null.
    auto data = noted("data", convert_byte_buffer, arguments[0]);
    if (!data) return nullptr;
    // Both arguments read *data without moving it, so the scan and the input description see the
    // same bytes in either evaluation order.
    return metadata_result(ErrorMapping::ScanNexradBytes, nexrad::scan_level2_bytes(*data),
                           GivenInput::bytes(SIGNATURE.name, *data));
}

}  // namespace

PyMethodDef SCAN_NEXRAD_BYTES_FUNCTION = module_function<SIGNATURE, scan_nexrad_bytes>(
    "scan_nexrad_bytes(data)\n--\n\n"
    "The VolumeMetadata of a NEXRAD Level II volume held in `data` (bytes, bytearray or a sequence of integers "
    "0 to 255, copied).");

}  // namespace vorlan::py
