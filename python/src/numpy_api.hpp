// NumPy's C interface, reached through the `_ARRAY_API` capsule of its
// multiarray module. Include this header (never numpy/arrayobject.h directly)
// wherever NumPy's C functions are used, and call `require_numpy_api()` first.
#pragma once

#include <Python.h>

#define PY_ARRAY_UNIQUE_SYMBOL vorlan_numpy_array_api
#define NPY_NO_DEPRECATED_API NPY_2_0_API_VERSION
#define NPY_TARGET_VERSION NPY_2_0_API_VERSION
#ifndef VORLAN_NUMPY_API_OWNER
#define NO_IMPORT_ARRAY
#endif
#include <numpy/arrayobject.h>

namespace vorlan::py {

// Loads NumPy's C interface on first use (once per process; a failure is
// retried on the next call). Throws InternalFault "Failed to access NumPy
// array API capsule: ..." when NumPy cannot be imported. Needs the
// interpreter lock.
void require_numpy_api();

}  // namespace vorlan::py
