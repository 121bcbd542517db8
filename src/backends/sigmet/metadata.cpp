// Volume metadata and SIGMET volume attributes.
#include "backends/sigmet/metadata.hpp"

#include "util/file_name.hpp"
#include "util/utf8.hpp"

namespace vorlan::sigmet {
namespace {

constexpr std::string_view UNKNOWN_INSTRUMENT = "UNKN";

}  // namespace

// Every code other than 0 and 1 collapses to "OTHER", and the label is stored as text, so the
// numeric code is not kept in the attributes.
std::string_view scan_mode_label(std::uint16_t scan_mode_code) noexcept {
    switch (scan_mode_code) {
        case 0: return "PPI";
        case 1: return "RHI";
        default: return "OTHER";
    }
}

std::string source_stem(std::string_view source) {
    // A source with no file name gives the placeholder instrument name.
    const auto name = file_name_of(source);
    if (!name) return std::string(UNKNOWN_INSTRUMENT);
    std::string_view stem = *name;
    // The extension and its dot are removed: "scan.raw" gives "scan".
    if (const auto extension = extension_of(source)) stem.remove_suffix(extension->size() + 1);
    // A stem that lossy UTF-8 decoding would change is not valid UTF-8; such a stem is replaced by
    // the placeholder rather than kept.
    if (utf8_lossy(stem) != stem) return std::string(UNKNOWN_INSTRUMENT);
    return std::string(stem);
}

VolumeMetadata build_sigmet_metadata(const SigmetFile& file, std::string_view source) {
    // With no sweeps, the end equals the volume start; otherwise it is the start time of the last
    // sweep, not the time that sweep ends.
    const UtcDateTime end = file.sweeps.empty() ? file.volume_start : file.sweeps.back().start_time;
    VolumeMetadata metadata =
        VolumeMetadata::make(file.site_name.empty() ? source_stem(source) : file.site_name, file.volume_start, end,
                             file.latitude_deg, file.longitude_deg, file.altitude_m);
    metadata.institution = "Vaisala / SIGMET";
    metadata.volume_number = 0;
    metadata.platform_type = PlatformType::Fixed;
    set_sweep_group_names(metadata, file.sweeps.size());
    for (const RawSweep& sweep : file.sweeps) metadata.sweep_fixed_angles.push_back(sweep.fixed_angle_deg);

    const std::string scan_mode(scan_mode_label(file.scan_mode_code));
    // emplace leaves any existing entry with the same key in place rather than overwriting it.
    metadata.attributes.emplace("scan_name", file.task_name);
    metadata.attributes.emplace("scan_mode", scan_mode);
    metadata.attributes.emplace("iris_version", file.iris_version);
    // The scan-mode label computed above is stored both as an attribute and in the SIGMET
    // attributes, so the two always match.
    metadata.sigmet_attrs = SigmetVolumeAttrs{file.task_name,
                                              file.iris_version,
                                              file.prf_hz,
                                              0.0f,
                                              file.nyquist_velocity_mps,
                                              file.unambiguous_range_m,
                                              scan_mode};
    return metadata;
}

}  // namespace vorlan::sigmet
