// Wrapping of whole-volume results.
#include "volume_results.hpp"

#include "volume_data.hpp"
#include "volume_metadata.hpp"

namespace vorlan::py {

// Shared by the read functions to end each call, either with a new object or with a raised
// exception.
PyObject* volume_result(ErrorMapping mapping, Result<VolumeData> volume, const GivenInput& input) {
    // On error, the record is named by the given input and raised as the exception that mapping
    // picks. The null result from that is returned.
    if (!volume) return raise_radar_error(mapping, input.named(std::move(volume).error()));
    // The record is moved out of the Result into fresh content, with every sweep present.
    return PyVolumeData::create(PyVolumeData::from_record(std::move(volume).value()));
}

// The same shape as volume_result, used by the scan functions for metadata alone.
PyObject* metadata_result(ErrorMapping mapping, Result<VolumeMetadata> metadata, const GivenInput& input) {
    if (!metadata) return raise_radar_error(mapping, input.named(std::move(metadata).error()));
    // The metadata is moved out of the Result and owned by the new VolumeMetadata.
    return PyVolumeMetadata::create(std::move(metadata).value());
}

}  // namespace vorlan::py
