// read_nexrad_chunks(chunks, incomplete_sweep="keep"): a volume from real-time chunks.
#include "backends/nexrad/level2.hpp"
#include "converters.hpp"
#include "incomplete_sweep.hpp"
#include "module_function.hpp"
#include "module_functions.hpp"
#include "volume_results.hpp"

namespace vorlan::py {
namespace {

constexpr const char* PARAMETERS[] = {"chunks", "incomplete_sweep"};
constexpr Signature SIGNATURE{"read_nexrad_chunks", PARAMETERS, 1};

PyObject* read_nexrad_chunks(PyObject*, BoundArguments arguments) {
    auto chunks = noted("chunks", convert_chunk_list, arguments[0]);
    if (!chunks) return nullptr;
    auto policy = incomplete_sweep_argument(arguments[1]);
    if (!policy) return nullptr;
    // The description is taken while *chunks is still intact, because the next line moves the
    // chunk list into the reader.
    const auto input = GivenInput::chunks(SIGNATURE.name, *chunks);
    // The chunks are joined and decoded as one volume. Failures are raised through the
    // NexradChunks mapping, which the docstring says gives ValueError for an invalid chunk list.
    return volume_result(ErrorMapping::NexradChunks, nexrad::read_level2_joined_chunks(std::move(*chunks), *policy), input);
}

}  // namespace

PyMethodDef READ_NEXRAD_CHUNKS_FUNCTION = module_function<SIGNATURE, read_nexrad_chunks>(
    "read_nexrad_chunks(chunks, incomplete_sweep=\"keep\")\n--\n\n"
    "Decodes one NEXRAD Level II volume given as its real-time chunks in scan order (a sequence of byte "
    "buffers: S first, then I.., then E) into a VolumeData. `incomplete_sweep` is \"keep\", \"drop\" or "
    "\"pad\", as for read_nexrad. An invalid chunk list raises ValueError.");

}  // namespace vorlan::py
