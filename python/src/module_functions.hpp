// The module's functions in registration order (which is also their order in
// __all__). Each function's method definition lives in its own file.
#pragma once

#include <Python.h>

#include <span>

namespace vorlan::py {

extern PyMethodDef READ_CFRADIAL1_FUNCTION;
extern PyMethodDef SCAN_CFRADIAL1_FUNCTION;
extern PyMethodDef READ_NEXRAD_FUNCTION;
extern PyMethodDef SCAN_NEXRAD_FUNCTION;
extern PyMethodDef SCAN_NEXRAD_BYTES_FUNCTION;
extern PyMethodDef SCAN_NEXRAD_CHUNKS_FUNCTION;
extern PyMethodDef READ_NEXRAD_CHUNKS_FUNCTION;
extern PyMethodDef READ_NEXRAD_BYTES_FUNCTION;
extern PyMethodDef READ_SIGMET_FUNCTION;
extern PyMethodDef SCAN_SIGMET_FUNCTION;
extern PyMethodDef READ_SIGMET_BYTES_FUNCTION;
extern PyMethodDef AUTO_BACKEND_NAME_FUNCTION;
extern PyMethodDef AUTO_BACKEND_NAME_FOR_BYTES_FUNCTION;
extern PyMethodDef DECODE_NEXRAD_RECORD_MOMENT_FUNCTION;
extern PyMethodDef DECODE_NEXRAD_SWEEP_MOMENT_FUNCTION;
extern PyMethodDef NEXRAD_RECORD_MOMENT_ENCODING_FUNCTION;
extern PyMethodDef NEXRAD_SWEEP_MOMENT_ENCODING_FUNCTION;
extern PyMethodDef DEALIAS_REGION_BASED_FUNCTION;

// Every registered function, in order.
std::span<PyMethodDef* const> module_functions();

}  // namespace vorlan::py
