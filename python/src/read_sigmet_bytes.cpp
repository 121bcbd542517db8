// read_sigmet_bytes(data): a SIGMET/IRIS RAW volume from memory.
#include "backends/sigmet/backend.hpp"
#include "converters.hpp"
#include "module_function.hpp"
#include "module_functions.hpp"
#include "volume_results.hpp"

namespace vorlan::py {
namespace {

// The single parameter name; SIGNATURE's count of 1 must match this array's length.
constexpr const char* PARAMETERS[] = {"data"};
constexpr Signature SIGNATURE{"read_sigmet_bytes", PARAMETERS, 1};

PyObject* read_sigmet_bytes(PyObject*, BoundArguments arguments) {
    // The buffer is converted into an owned byte copy; an empty result ends the call with null.
    auto data = noted("data", convert_byte_buffer, arguments[0]);
    if (!data) return nullptr;
    // The input description is built from *data before the next line moves the buffer into
    // read_bytes, so that it still sees the full bytes.
    const auto input = GivenInput::bytes(SIGNATURE.name, *data);
    // volume_result either wraps the decoded record in a new VolumeData or raises the error picked
    // by ReadSigmetBytes.
    return volume_result(ErrorMapping::ReadSigmetBytes, sigmet::SigmetBackend().read_bytes(std::move(*data)), input);
}

}  // namespace

PyMethodDef READ_SIGMET_BYTES_FUNCTION = module_function<SIGNATURE, read_sigmet_bytes>(
    "read_sigmet_bytes(data)\n--\n\n"
    "Decodes the Vaisala SIGMET/IRIS RAW file held in `data` (bytes, bytearray or a sequence of integers 0 to "
    "255, copied) into a VolumeData.");

}  // namespace vorlan::py
