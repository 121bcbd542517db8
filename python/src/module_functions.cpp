// The one ordered table of module functions. A function whose subsystem has
// not landed yet is simply absent; each is added at its place in the order:
// read_cfradial1, scan_cfradial1, read_nexrad, scan_nexrad, scan_nexrad_bytes,
// scan_nexrad_chunks, read_nexrad_chunks, read_nexrad_bytes, read_sigmet,
// scan_sigmet, read_sigmet_bytes, auto_backend_name,
// auto_backend_name_for_bytes, decode_nexrad_record_moment,
// decode_nexrad_sweep_moment, nexrad_record_moment_encoding,
// nexrad_sweep_moment_encoding, dealias_region_based.
#include "module_functions.hpp"

namespace vorlan::py {
namespace {

PyMethodDef* const FUNCTIONS[] = {
    &READ_CFRADIAL1_FUNCTION,
    &SCAN_CFRADIAL1_FUNCTION,
    &READ_NEXRAD_FUNCTION,
    &SCAN_NEXRAD_FUNCTION,
    &SCAN_NEXRAD_BYTES_FUNCTION,
    &SCAN_NEXRAD_CHUNKS_FUNCTION,
    &READ_NEXRAD_CHUNKS_FUNCTION,
    &READ_NEXRAD_BYTES_FUNCTION,
    &READ_SIGMET_FUNCTION,
    &SCAN_SIGMET_FUNCTION,
    &READ_SIGMET_BYTES_FUNCTION,
    &AUTO_BACKEND_NAME_FUNCTION,
    &AUTO_BACKEND_NAME_FOR_BYTES_FUNCTION,
    &DECODE_NEXRAD_RECORD_MOMENT_FUNCTION,
    &DECODE_NEXRAD_SWEEP_MOMENT_FUNCTION,
    &NEXRAD_RECORD_MOMENT_ENCODING_FUNCTION,
    &NEXRAD_SWEEP_MOMENT_ENCODING_FUNCTION,
    &DEALIAS_REGION_BASED_FUNCTION,
};

}  // namespace

std::span<PyMethodDef* const> module_functions() { return FUNCTIONS; }

}  // namespace vorlan::py
