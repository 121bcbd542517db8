// scan_nexrad_chunks(chunks): the metadata of a list of real-time chunks.
#include "backends/nexrad/level2.hpp"
#include "converters.hpp"
#include "module_function.hpp"
#include "module_functions.hpp"
#include "volume_results.hpp"

namespace vorlan::py {
namespace {

// The single parameter name; the count in SIGNATURE has to match it.
constexpr const char* PARAMETERS[] = {"chunks"};
constexpr Signature SIGNATURE{"scan_nexrad_chunks", PARAMETERS, 1};

PyObject* scan_nexrad_chunks(PyObject*, BoundArguments arguments) {
    // The argument becomes a list of byte buffers, one per chunk; a failed conversion returns
    // null.
    auto chunks = noted("chunks", convert_chunk_list, arguments[0]);
    if (!chunks) return nullptr;
    // The description is built first because the next line moves the chunks away. Building it in
    // the same call could read an emptied list, since argument evaluation order is unspecified.
    const auto input = GivenInput::chunks(SIGNATURE.name, *chunks);
    // The chunks are joined and scanned in the given order. A failure is raised under the
    // NexradChunks mapping.
    return metadata_result(ErrorMapping::NexradChunks, nexrad::scan_level2_joined_chunks(std::move(*chunks)), input);
}

}  // namespace

PyMethodDef SCAN_NEXRAD_CHUNKS_FUNCTION = module_function<SIGNATURE, scan_nexrad_chunks>(
    "scan_nexrad_chunks(chunks)\n--\n\n"
    "The VolumeMetadata of one NEXRAD Level II volume given as its real-time chunks in scan order (a sequence "
    "of byte buffers: S first, then I.., then E). An invalid chunk list raises ValueError.");

}  // namespace vorlan::py
