// The last step of every whole-volume function: wrap the backend's record in
// a new Python object, or raise its error.
#pragma once

#include <Python.h>

#include "error_mapping.hpp"
#include "errors.hpp"
#include "format_hint.hpp"
#include "records.hpp"

namespace vorlan::py {

// A new VolumeData owning the volume, or the exception `mapping` gives the
// error, named by what `input` is when that is another format. Needs the
// interpreter lock.
PyObject* volume_result(ErrorMapping mapping, Result<VolumeData> volume, const GivenInput& input);

// A new VolumeMetadata owning the metadata, or the mapped exception.
PyObject* metadata_result(ErrorMapping mapping, Result<VolumeMetadata> metadata, const GivenInput& input);

}  // namespace vorlan::py
