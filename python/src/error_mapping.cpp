// The error table of every Python-facing function family.
#include "error_mapping.hpp"

#include <span>
#include <string>

#include "moment_encoding_error.hpp"
#include "py_values.hpp"

namespace vorlan::py {
namespace {

// A variant that a family raises as its own exception type.
struct OwnException {
    ErrorKind kind;
    // The exception type is produced by a function, not held as a pointer. PyExc_ValueError and
    // the module's own type are not constant expressions, and this lets the tables below be
    // constexpr.
    PyObject* (*type)();
    const char* prefix;  // before the variant's payload text
};

struct MappingRow {
    ErrorMapping mapping;
    const char* prefix;  // before the display text, for RuntimeError
    // An empty span means every error of the family becomes RuntimeError.
    std::span<const OwnException> own;
};

PyObject* value_error() { return PyExc_ValueError; }

constexpr OwnException CHUNK_LIST_ERRORS[] = {
    {ErrorKind::InvalidFormat, value_error, INVALID_CHUNK_LIST_PREFIX},
};
constexpr OwnException PER_MOMENT_ERRORS[] = {
    {ErrorKind::MomentEncoding, moment_encoding_error_type, ""},
    {ErrorKind::Unsupported, value_error, ""},
};
constexpr OwnException DEALIASING_ERRORS[] = {
    {ErrorKind::Dealiasing, value_error, ""},
};

// Rows are found by linear search, so their order does not matter, but each ErrorMapping needs a
// row.
constexpr MappingRow TABLE[] = {
    {ErrorMapping::ReadCfRadial1File, "Failed to read file: ", {}},
    {ErrorMapping::ScanCfRadial1File, "Failed to scan file: ", {}},
    {ErrorMapping::ReadNexradFile, "Failed to read NEXRAD file: ", {}},
    {ErrorMapping::ScanNexradFile, "Failed to scan NEXRAD file: ", {}},
    {ErrorMapping::ReadNexradBytes, "Failed to read NEXRAD bytes: ", {}},
    {ErrorMapping::ScanNexradBytes, "Failed to scan NEXRAD bytes: ", {}},
    {ErrorMapping::NexradChunks, "Failed to read NEXRAD chunks: ", CHUNK_LIST_ERRORS},
    {ErrorMapping::ReadSigmetFile, "Failed to read Sigmet file: ", {}},
    {ErrorMapping::ScanSigmetFile, "Failed to scan Sigmet file: ", {}},
    {ErrorMapping::ReadSigmetBytes, "Failed to read Sigmet bytes: ", {}},
    {ErrorMapping::AutoBackend, "No backend matched: ", {}},
    {ErrorMapping::PerMoment, "", PER_MOMENT_ERRORS},
    {ErrorMapping::Dealiasing, "", DEALIASING_ERRORS},
};

const MappingRow& row_of(ErrorMapping mapping) {
    for (const MappingRow& row : TABLE) {
        if (row.mapping == mapping) return row;
    }
    // An enumerator without a row throws here instead of raising a Python exception.
    throw InternalFault("error mapping without a table row");
}

}  // namespace

PyObject* raise_radar_error(ErrorMapping mapping, const RadarError& error) {
    const MappingRow& row = row_of(mapping);
    for (const OwnException& own : row.own) {
        if (own.kind == error.kind) {
            // An own exception gets the variant's payload text after its own prefix, not the
            // display text.
            return set_error(own.type(), own.prefix + error.text);
        }
    }
    // Here every other kind falls back to RuntimeError with the family prefix.
    return set_error(PyExc_RuntimeError, row.prefix + error.display());
}

}  // namespace vorlan::py
