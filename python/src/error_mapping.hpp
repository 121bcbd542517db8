// How a library error becomes a Python exception: one function, with every
// message prefix and exception choice in one table.
#pragma once

#include <Python.h>

#include <cstdint>

#include "errors.hpp"

namespace vorlan::py {

// What the chunk-list functions put before any refusal of their list.
inline constexpr const char* INVALID_CHUNK_LIST_PREFIX = "Invalid NEXRAD chunk list: ";

// Which function family the error leaves through.
enum class ErrorMapping : std::uint8_t {
    ReadCfRadial1File,
    ScanCfRadial1File,
    ReadNexradFile,
    ScanNexradFile,
    ReadNexradBytes,
    ScanNexradBytes,
    NexradChunks,  // read_nexrad_chunks and scan_nexrad_chunks alike
    ReadSigmetFile,
    ScanSigmetFile,
    ReadSigmetBytes,
    AutoBackend,
    PerMoment,  // decode_nexrad_* and nexrad_*_encoding
    Dealiasing,
};

// Sets the Python exception for `error` leaving through `mapping`; answers
// null. Most errors become RuntimeError with the family's prefix followed by
// the error's display text; the table names the variants a family raises as
// an exception of their own (with their payload text alone, after that
// variant's own prefix). Needs the interpreter lock.
PyObject* raise_radar_error(ErrorMapping mapping, const RadarError& error);

}  // namespace vorlan::py
