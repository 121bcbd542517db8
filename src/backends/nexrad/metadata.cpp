// Level II volume metadata. Bit numbers count from the least significant bit
// of the transmitted 16-bit words.
#include "backends/nexrad/metadata.hpp"

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "backends/nexrad/conversions.hpp"
#include "backends/nexrad/file_names.hpp"
#include "backends/nexrad/medians.hpp"
#include "util/utf8.hpp"

namespace vorlan::nexrad {
namespace {

// Tests bit k counted from the least significant bit, so bit(0b1000, 3) is true.
constexpr bool bit(unsigned word, unsigned k) { return ((word >> k) & 1u) != 0; }
// The three-bit field whose lowest bit is `low`; bits3(0b1110, 1) is 7.
constexpr std::uint8_t bits3(unsigned word, unsigned low) { return static_cast<std::uint8_t>((word >> low) & 7u); }

// Codes below the label count name their label; any other code is written as its decimal number,
// so code 7 against five labels gives "7".
std::string code_label(unsigned code, std::initializer_list<std::string_view> labels) {
    if (code < labels.size()) return std::string(labels.begin()[code]);
    return std::to_string(code);
}

// Paired pattern numbers share one description; any number not listed gives "Unknown VCP".
std::string_view vcp_description(unsigned pattern_number) {
    switch (pattern_number) {
        case 12:
        case 212: return "Convective precipitation, dual-pol";
        case 21:
        case 121: return "Convective precipitation, mid-range";
        case 31:
        case 32: return "Clear-air mode, light or no precipitation";
        case 34: return "Clear-air mode, dual-pol";
        case 35: return "Clear-air mode, dual-pol (high res)";
        case 80: return "Convective precipitation (deprecated)";
        case 90: return "Convective precipitation, special";
        case 112: return "MPDA convective precipitation";
        case 215: return "Convective precipitation, dual-pol (high alt)";
        default: return "Unknown VCP";
    }
}

// SAILS wins over MRLE when both are flagged; a zero count is left unsaid.
std::string dynamic_scan_type(unsigned supplemental) {
    // SAILS is flagged by bit 0 with its count in bits 1 to 3: supplemental 0b0101 gives n = 2 and
    // "SAILS x 2".
    if (bit(supplemental, 0)) {
        const unsigned n = bits3(supplemental, 1);
        return n != 0 ? "SAILS x " + std::to_string(n) : "SAILS";
    }
    // MRLE is flagged by bit 4 with its count in bits 5 to 7; it is checked only when SAILS is not
    // set.
    if (bit(supplemental, 4)) {
        const unsigned n = bits3(supplemental, 5);
        return n != 0 ? "MRLE x " + std::to_string(n) : "MRLE";
    }
    return "standard";
}

struct TimeSpan {
    UtcDateTime earliest;
    UtcDateTime latest;
};

// Radials without a collection time are skipped; nothing is returned if none has one. Because only
// < is used, the first of several equal times is kept.
std::optional<TimeSpan> time_span(std::span<const Radial> radials) {
    std::optional<TimeSpan> span;
    for (const Radial& radial : radials) {
        if (!radial.collection_time) continue;
        const UtcDateTime& t = *radial.collection_time;
        if (!span) {
            span = TimeSpan{t, t};
            continue;
        }
        if (t < span->earliest) span->earliest = t;
        if (span->latest < t) span->latest = t;
    }
    return span;
}

// Widens `into` to cover `part`; an absent part leaves it unchanged, and an absent `into` takes
// `part` as it is.
void merge(std::optional<TimeSpan>& into, const std::optional<TimeSpan>& part) {
    if (!part) return;
    if (!into) {
        into = part;
        return;
    }
    if (part->earliest < into->earliest) into->earliest = part->earliest;
    if (into->latest < part->latest) into->latest = part->latest;
}

// `spans` is indexed by sweep position, so it must hold at least one entry per sweep;
// build_metadata builds it in the same sweep order.
NexradVolumeAttrs volume_attrs(const DecodedVolume& volume, const std::vector<std::optional<TimeSpan>>& spans) {
    const VcpMessage& vcp = volume.vcp;
    const unsigned supplemental = vcp.vcp_supplemental;
    NexradVolumeAttrs attrs;
    attrs.dynamic_scan_type = dynamic_scan_type(supplemental);
    attrs.mpda_vcp = bit(supplemental, 11);
    attrs.base_tilt_vcp = bit(supplemental, 12);
    attrs.num_base_tilts = bits3(supplemental, 13);
    attrs.vcp_truncated = bit(vcp.vcp_sequencing, 14);
    attrs.vcp_sequence_active = bit(vcp.vcp_sequencing, 13);
    // Only the low 8 bits of the cut count are kept.
    attrs.number_elevation_cuts = vcp.number_of_elevation_cuts & 0xFFu;
    // Resolution code 2 means 0.5, code 4 means 1.0, and any other code gives NaN.
    attrs.doppler_velocity_resolution = vcp.velocity_resolution == 2   ? 0.5f
                                        : vcp.velocity_resolution == 4 ? 1.0f
                                                                       : NAN;
    // Pulse-width code 2 is "short", code 4 is "long", and any other code gives an empty string.
    attrs.vcp_pulse_width = vcp.pulse_width == 2 ? "short" : vcp.pulse_width == 4 ? "long" : "";
    // Without an RDA status message, these five fields keep their NexradVolumeAttrs defaults.
    if (volume.rda_status) {
        const RdaStatus& status = *volume.rda_status;
        attrs.avset_enabled = bit(status.rda_scan_and_data_flags, 1);
        attrs.ebc_enabled = bit(status.rda_scan_and_data_flags, 3);
        attrs.super_res_status = status.super_resolution_status;
        attrs.rda_build_number = status.rda_build_number;
        attrs.operational_mode = status.operational_mode;
    }
    attrs.actual_elevation_cuts = static_cast<std::uint32_t>(volume.sweeps.size());
    // Sweeps are matched to cuts by position; a sweep past the last cut gets default-constructed
    // sweep attributes.
    for (std::size_t position = 0; position < volume.sweeps.size(); ++position) {
        const ElevationCut* cut = cut_for_sweep(vcp, position);
        attrs.sweep_attrs.push_back(cut ? sweep_attrs_from_cut(*cut) : NexradSweepAttrs{});
        const auto& span = spans[position];
        // A sweep with no timed radial gets no time range; otherwise its earliest and latest times
        // are converted to epoch seconds.
        attrs.sweep_time_ranges.push_back(
            span ? SweepTimeRange{{epoch_seconds(span->earliest), epoch_seconds(span->latest)}} : std::nullopt);
    }
    return attrs;
}

// The station comes from the volume block's station id bytes (decoded through utf8_lossy), then
// from the header station, then from an archive file name in `source`, and finally "UNKN".
std::string instrument_name(const DecodedVolume& volume, std::string_view source) {
    if (volume.volume_block) {
        const auto& id = volume.volume_block->station_id;
        return utf8_lossy(std::string_view(reinterpret_cast<const char*>(id.data()), id.size()));
    }
    if (volume.header_station) return *volume.header_station;
    return station_from_file_name(source).value_or("UNKN");
}

bool is_latitude_deg(double value) { return value >= -90.0 && value <= 90.0; }

bool is_longitude_deg(double value) { return value >= -180.0 && value <= 180.0; }

// Some TDWR volume blocks store thousandths of a degree (32926, -96968). Only
// a position whose both halves are out of range as degrees and in range as
// thousandths is scaled, so that one corrupt half cannot move a good one; a
// half that is no position in degrees is none.
void set_site_position(VolumeMetadata& metadata, const SiteConstants& site) {
    // With 32926 and -96968, neither value is in range as degrees but both are as thousandths, so
    // the position becomes 32.926, -96.968. With 35.0 and -96968, the latitude is kept and the
    // longitude becomes NaN.
    const double latitude = site.latitude;
    const double longitude = site.longitude;
    const bool in_degrees_latitude = is_latitude_deg(latitude);
    const bool in_degrees_longitude = is_longitude_deg(longitude);
    // A NaN value fails every range test, so it is never scaled and ends up NaN.
    if (!in_degrees_latitude && !in_degrees_longitude && is_latitude_deg(latitude / 1000.0) &&
        is_longitude_deg(longitude / 1000.0)) {
        metadata.latitude = latitude / 1000.0;
        metadata.longitude = longitude / 1000.0;
        return;
    }
    metadata.latitude = in_degrees_latitude ? latitude : NAN;
    metadata.longitude = in_degrees_longitude ? longitude : NAN;
}

}  // namespace

// The pointer refers into vcp.cuts and is valid only while `vcp` lives unchanged.
const ElevationCut* cut_for_sweep(const VcpMessage& vcp, std::size_t position) noexcept {
    return position < vcp.cuts.size() ? &vcp.cuts[position] : nullptr;
}

NexradSweepAttrs sweep_attrs_from_cut(const ElevationCut& cut) {
    NexradSweepAttrs attrs;
    // Waveform codes 0 to 4 and channel codes 0 to 2 get names; any other code is written as a
    // number.
    attrs.waveform_type = code_label(cut.waveform_type, {"not_applicable", "contiguous_surveillance",
                                                         "contiguous_doppler", "batch", "staggered_pulse_pair"});
    attrs.channel_config = code_label(cut.channel_configuration, {"constant_phase", "random_phase", "sz2_phase_coding"});
    // Only the low four bits of the super-resolution control are kept.
    attrs.super_resolution = cut.super_resolution_control & 0x0Fu;
    const unsigned supplemental = cut.supplemental_data;
    // Cut supplemental bits follow the same SAILS and MRLE layout as the volume word, with bit 9
    // for MPDA and bit 10 for base tilt.
    attrs.sails_cut = bit(supplemental, 0);
    attrs.sails_sequence_number = bits3(supplemental, 1);
    attrs.mrle_cut = bit(supplemental, 4);
    attrs.mrle_sequence_number = bits3(supplemental, 5);
    attrs.mpda_cut = bit(supplemental, 9);
    attrs.base_tilt_cut = bit(supplemental, 10);
    return attrs;
}

VolumeMetadata build_metadata(const DecodedVolume& volume, std::string_view source) {
    VolumeMetadata metadata;
    metadata.instrument_name = instrument_name(volume, source);
    metadata.institution = "NOAA/NWS";
    if (const auto& site = volume.volume_block) {
        set_site_position(metadata, *site);
        // The altitude adds the feedhorn height to the site height, for example 370 + 20 = 390,
        // and the height above ground is the feedhorn height alone.
        metadata.altitude = static_cast<double>(site->site_height) + static_cast<double>(site->feedhorn_height);
        metadata.altitude_agl = static_cast<double>(site->feedhorn_height);
    } else {
        // Without a volume block, the position and altitude are NaN and altitude_agl keeps its
        // default.
        metadata.latitude = metadata.longitude = metadata.altitude = NAN;
    }

    std::vector<std::optional<TimeSpan>> spans;
    std::optional<TimeSpan> coverage;
    // This collects one span per sweep, in sweep order, for volume_attrs, and merges them all into
    // the volume coverage.
    for (const DecodedSweep& sweep : volume.sweeps) {
        spans.push_back(time_span(sweep.radials));
        merge(coverage, spans.back());
    }
    // A volume of headers alone still has the time its volume header states.
    if (!coverage && volume.header_time) coverage = TimeSpan{*volume.header_time, *volume.header_time};
    // With neither radial times nor a header time, both coverage fields keep their defaults.
    if (coverage) {
        metadata.time_coverage_start = coverage->earliest;
        metadata.time_coverage_end = coverage->latest;
    }
    metadata.volume_number = 0;
    metadata.platform_type = PlatformType::Fixed;
    set_sweep_group_names(metadata, volume.sweeps.size());

    // The fixed angle is the cut's elevation when a cut exists; otherwise it is the median radial
    // elevation, or NaN for a sweep with no radials.
    for (std::size_t position = 0; position < volume.sweeps.size(); ++position) {
        const ElevationCut* cut = cut_for_sweep(volume.vcp, position);
        metadata.sweep_fixed_angles.push_back(
            cut ? cut_elevation_deg(cut->elevation_angle)
                : median_elevation(volume.sweeps[position].radials).value_or(NAN));
    }
    const unsigned pattern = volume.vcp.pattern_number;
    // Pattern 212 gives scan_name "VCP-212", vcp "212" and its description.
    metadata.attributes.emplace("scan_name", "VCP-" + std::to_string(pattern));
    metadata.attributes.emplace("vcp", std::to_string(pattern));
    metadata.attributes.emplace("vcp_description", std::string(vcp_description(pattern)));

    metadata.nexrad_attrs = volume_attrs(volume, spans);
    // Positions of incomplete sweeps are listed in ascending order.
    for (std::size_t position = 0; position < volume.sweeps.size(); ++position)
        if (!volume.sweeps[position].is_complete) metadata.incomplete_sweeps.push_back(position);
    return metadata;
}

}  // namespace vorlan::nexrad
