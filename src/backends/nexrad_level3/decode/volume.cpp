// Headers, symbology, values, then the shared records of a one-sweep volume.
#include "backends/nexrad_level3/decode/volume.hpp"

#include <optional>

#include "backends/common/metadata.hpp"
#include "backends/nexrad_level3/decode/product_header.hpp"
#include "backends/nexrad_level3/decode/radials.hpp"
#include "backends/nexrad_level3/decode/symbology.hpp"
#include "backends/nexrad_level3/decode/values.hpp"
#include "util/grid_budget.hpp"

namespace vorlan::nexrad_level3 {
namespace {

// Converts header.height_feet to the metres of the volume's altitude.
constexpr double METRES_PER_FOOT = 0.3048;

// The physical grid, plus the level encoding that only the linear families can give.
struct MomentValues {
    Grid<float> values;
    std::optional<LevelEncoding> encoding;  // Linear and ScaleOffset only
};

Result<MomentValues, Level3Error> convert_levels(const ProductHeader& header, std::span<const std::byte> bytes,
                                                 const Grid<std::uint8_t>& levels) {
    // The PDB halfwords are counted from the message header, not from the start of the file.
    const PdbFields pdb(bytes, header.message_offset);
    switch (header.product->family) {
        case PacketFamily::Linear: {
            VORLAN_TRY_ASSIGN(linear, read_linear_thresholds(pdb));
            VORLAN_TRY_ASSIGN(grid, convert_linear_levels(levels, linear.level_count, linear.minimum, linear.increment,
                                                                  header.product->first_value_level));
            // Passing the product's own first_value_level lets a product start its values above
            // level 2, as the width product's 129 does.
            return MomentValues{std::move(grid.values), grid.encoding};
        }
        case PacketFamily::ScaleOffset: {
            VORLAN_TRY_ASSIGN(grid, convert_scale_offset_levels(levels, pdb));
            return MomentValues{std::move(grid.values), grid.encoding};
        }
        case PacketFamily::Threshold16: {
            VORLAN_TRY_ASSIGN(thresholds, read_thresholds(pdb, header.product->unit_factor));
            // Threshold16 and Class products leave the encoding empty, so their moment carries no
            // level_encoding.
            return MomentValues{convert_table_levels(levels, thresholds), std::nullopt};
        }
        case PacketFamily::Class: return MomentValues{convert_raw_levels(levels), std::nullopt};
        // Precip and Rate leave the switch and reach the throw. A header of either family arriving
        // here is reported as an InternalFault rather than as a Level3Error.
        case PacketFamily::Precip:
        case PacketFamily::Rate: break;
    }
    throw InternalFault("a Level III product without a level decoder passed the header checks");
}

MomentData build_moment(const Product& product, MomentValues values, Grid<std::uint8_t> levels) {
    MomentData moment;
    moment.name = std::string(product.moment);
    // When the moment has no metadata entry, units and names keep their defaults. The crafted
    // ACCUM product shows empty units and no standard name.
    if (const auto* cf = backends::common::metadata::lookup_moment_metadata(product.moment)) {
        moment.units = std::string(cf->units);
        moment.standard_name = std::string(cf->standard_name);
        moment.long_name = std::string(cf->long_name);
    }
    moment.data = std::move(values.values);
    moment.raw_levels = std::move(levels);
    moment.level_encoding = values.encoding;
    return moment;
}

// Rays in file order, every ray at the volume scan start; ranges at the
// middle of each bin.
Coordinates build_coordinates(const ProductHeader& header, const RadialSet& radials, float elevation_deg) {
    const std::size_t rays = radials.azimuths_deg.size();
    // The product's gate size takes precedence; the symbology's range_scale is used only when the
    // product has none.
    const float gate_m = header.product->gate_size_m.value_or(static_cast<float>(radials.range_scale));
    Coordinates coordinates;
    coordinates.time.assign(rays, static_cast<double>(header.scan_time));
    coordinates.range.resize(radials.levels.columns());
    for (std::size_t i = 0; i < coordinates.range.size(); ++i) {
        const float start_m = static_cast<float>(i) * gate_m;
        // Each range is a bin's midpoint, e.g. a 250 m gate gives 125, 375, 625.
        coordinates.range[i] = start_m + 0.5f * gate_m;
    }
    coordinates.azimuth.assign(radials.azimuths_deg.begin(), radials.azimuths_deg.end());
    coordinates.elevation.assign(rays, elevation_deg);
    return coordinates;
}

SweepMetadata build_sweep_metadata(const ProductHeader& header, double elevation_deg) {
    SweepMetadata metadata;
    // A Level III product always becomes sweep 0 and is always marked complete.
    metadata.sweep_number = 0;
    metadata.fixed_angle = elevation_deg;
    metadata.sweep_mode = SweepMode::AzimuthSurveillance;
    metadata.is_complete = true;
    metadata.level3_attrs =
        Level3SweepAttrs{header.awips.site, header.awips.category, header.prefix_index, header.message_code, header.vcp};
    return metadata;
}

VolumeMetadata build_volume_metadata(const ProductHeader& header, double elevation_deg) {
    const auto scan_start = UtcDateTime::from_unix(header.scan_time);
    // The header check should already have accepted this time, so a failure here is an
    // InternalFault, not a decode error.
    if (!scan_start) throw InternalFault("a Level III scan time passed its check but is not a date");
    // Coverage start and end are both the scan start, since the product is a single instant.
    VolumeMetadata metadata = VolumeMetadata::make(header.awips.site, *scan_start, *scan_start, header.latitude,
                                                   header.longitude, header.height_feet * METRES_PER_FOOT);
    metadata.site_id = header.awips.site;
    metadata.platform_type = PlatformType::Fixed;
    metadata.sweep_fixed_angles.assign(1, elevation_deg);
    set_sweep_group_names(metadata, 1);
    return metadata;
}

struct ProductRadials {
    ProductHeader header;
    RadialSet radials;
};

Result<ProductRadials, Level3Error> read_product(std::span<const std::byte> bytes, UtcDateTime now) {
    VORLAN_TRY_ASSIGN(header, read_product_header(bytes, now));
    // The symbology bytes are released once the radials are read.
    VORLAN_TRY_ASSIGN(symbology,
                      decompress_symbology(bytes.subspan(static_cast<std::size_t>(header.message_offset + PDB_END_OFFSET))));
    VORLAN_TRY_ASSIGN(radials, read_radials(symbology));
    return ProductRadials{std::move(header), std::move(radials)};
}

Result<VolumeData, Level3Error> build_product_volume(std::span<const std::byte> bytes, ProductRadials product) {
    const ProductHeader& header = product.header;
    RadialSet& radials = product.radials;
    VORLAN_TRY_ASSIGN(values, convert_levels(header, bytes, radials.levels));

    // Elevation is in tenths (5 gives 0.5). Products without an elevation get 0 even if the field
    // is set.
    const double elevation_deg = header.product->has_elevation ? header.elevation_tenths / 10.0 : 0.0;
    SweepData sweep;
    sweep.metadata = build_sweep_metadata(header, elevation_deg);
    sweep.coordinates = build_coordinates(header, radials, static_cast<float>(elevation_deg));
    sweep.insert_moment(build_moment(*header.product, std::move(values), std::move(radials.levels)));

    VolumeData volume;
    volume.metadata = build_volume_metadata(header, elevation_deg);
    volume.sweeps.push_back(std::move(sweep));
    return volume;
}

}  // namespace

Result<VolumeData> decode_level3(std::span<const std::byte> bytes, UtcDateTime now) {
    auto product = read_product(bytes, now);
    // A header, decompression or radial failure becomes a Decode error carrying the Level3Error's
    // text.
    if (!product) return level3_decode_error(product.error());
    // The level grid, already bounded by GATE_CAP, counts too; the value grid
    // is charged before it is made.
    GridBudget budget(RADAR_GRID_BOUND, bytes.size());
    const Grid<std::uint8_t>& levels = product->radials.levels;
    // Charges rows * columns twice, once for the level grid and once for the value grid. For 400
    // radials of 10,000 bins that is 8,000,000 cells. A refusal is returned through VORLAN_TRY as
    // the budget's own error, not wrapped as a Level III decode error.
    for (int grid = 0; grid < 2; ++grid) VORLAN_TRY(budget.charge(levels.rows(), levels.columns()));
    auto volume = build_product_volume(bytes, std::move(product).value());
    if (!volume) return level3_decode_error(volume.error());
    return std::move(volume).value();
}

// Checks the scan time against UtcDateTime::now().
Result<VolumeData> decode_level3(std::span<const std::byte> bytes) { return decode_level3(bytes, UtcDateTime::now()); }

}  // namespace vorlan::nexrad_level3
