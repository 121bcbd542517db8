// Sweep building. Gate words become values as (raw - offset) / scale in
// float32; raw words below 2 (below 3 for clutter filter power) carry no
// value. 8-bit words go through a 256-entry table of those same float32
// results, rebuilt only when a radial's scale or offset changes.
#include "backends/nexrad/sweep.hpp"

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "backends/common/metadata.hpp"
#include "backends/common/ray_order.hpp"
#include "backends/nexrad/conversions.hpp"
#include "backends/nexrad/medians.hpp"
#include "backends/nexrad/metadata.hpp"
#include "backends/nexrad/present_moments.hpp"
#include "backends/nexrad/range_axis.hpp"
#include "util/pool.hpp"

namespace vorlan::nexrad {
namespace {

namespace common = backends::common;

constexpr float MISSING = std::numeric_limits<float>::quiet_NaN();

unsigned lowest_valued_raw(MomentKind kind) { return kind == MomentKind::ClutterFilterPower ? 3u : 2u; }

// Raw word to value for one scale and offset. Consecutive radials nearly
// always share them, so the 8-bit table is rebuilt only when they change.
class Conversion {
public:
    explicit Conversion(MomentKind kind) : lowest_(lowest_valued_raw(kind)) {}

    void prepare(const RadialMoment& moment) {
        if (ready_ && same_bits(moment.scale, scale_) && same_bits(moment.offset, offset_)) return;
        scale_ = moment.scale;
        offset_ = moment.offset;
        for (unsigned raw = 0; raw < table_.size(); ++raw) table_[raw] = convert(raw);
        ready_ = true;
    }

    // Computed whatever the raw value, then chosen, so that a loop over gates vectorises.
    float convert(unsigned raw) const {
        const float value = (static_cast<float>(raw) - offset_) / scale_;
        return raw < lowest_ ? MISSING : value;
    }
    float convert_8bit(std::byte raw) const { return table_[std::to_integer<unsigned>(raw)]; }

private:
    static bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

    unsigned lowest_;
    bool ready_ = false;
    float scale_ = 0.0f;
    float offset_ = 0.0f;
    std::array<float, 256> table_{};
};

// Where one moment's gates land on the sweep's cells. Usually gate i fills
// cell i for the leading cells and no later cell: such rows are converted
// straight from the gate words, without a lookup per cell.
class Placement {
public:
    explicit Placement(std::span<const std::int32_t> gate_of_cell) : gate_of_cell_(gate_of_cell) {
        std::size_t cell = 0;
        while (cell < gate_of_cell.size() && gate_of_cell[cell] == static_cast<std::int32_t>(cell)) ++cell;
        identity_cells_ = cell;
        while (cell < gate_of_cell.size() && gate_of_cell[cell] == NO_GATE) ++cell;
        if (cell != gate_of_cell.size()) identity_cells_.reset();
    }

    // Writes one radial's values into the leading cells of `row` (one float
    // per cell) and returns how many cells it wrote; the caller fills the
    // rest with NaN.
    std::size_t write_row(const RadialMoment& moment, const Conversion& conversion, std::uint16_t gate_limit,
                          std::span<float> row) const {
        const bool wide = moment.data_word_size == 16;
        const std::size_t gates = std::min<std::size_t>(gate_limit, moment.data.size() / (wide ? 2 : 1));
        const std::byte* data = moment.data.data();
        if (identity_cells_) {
            const std::size_t cells = std::min(gates, *identity_cells_);
            if (wide)
                for (std::size_t i = 0; i < cells; ++i) row[i] = conversion.convert(word_16bit(data, i));
            else
                for (std::size_t i = 0; i < cells; ++i) row[i] = conversion.convert_8bit(data[i]);
            return cells;
        }
        for (std::size_t cell = 0; cell < row.size(); ++cell) {
            const std::int32_t gate = gate_of_cell_[cell];
            if (gate == NO_GATE || static_cast<std::size_t>(gate) >= gates)
                row[cell] = MISSING;
            else
                row[cell] = wide ? conversion.convert(word_16bit(data, gate)) : conversion.convert_8bit(data[gate]);
        }
        return row.size();
    }

private:
    static unsigned word_16bit(const std::byte* data, std::size_t gate) {
        return std::to_integer<unsigned>(data[2 * gate]) << 8 | std::to_integer<unsigned>(data[2 * gate + 1]);
    }

    std::span<const std::int32_t> gate_of_cell_;
    std::optional<std::size_t> identity_cells_;  // set when the placement is the identity on these leading cells
};

MomentData build_moment(const DecodedSweep& sweep, std::span<const std::size_t> order, const PresentMoment& present,
                        std::span<const std::int32_t> gate_of_cell) {
    const std::string_view name = odim_name(present.kind);
    const auto* row = common::metadata::lookup_moment_metadata(name);
    if (row == nullptr)
        throw InternalFault("BUG: ODIM moment " + std::string(name) + " for NEXRAD product " +
                            std::string(variant_name(present.kind)) +
                            " has no entry in backends::common::metadata::TABLE");
    MomentData moment;
    moment.name = std::string(name);
    moment.units = std::string(row->units);
    moment.standard_name = std::string(row->standard_name);
    moment.long_name = std::string(row->long_name);
    moment.fill_value = MISSING;
    moment.scale_factor = 1.0f;
    moment.add_offset = 0.0f;
    Conversion conversion(present.kind);
    const Placement placement(gate_of_cell);
    moment.data = common::fill_moment_rows(order, gate_of_cell.size(), [&](std::size_t ray, std::span<float> row) {
        const auto& carried = sweep.radials[ray].moments[index_of(present.kind)];
        if (!carried) return std::size_t{0};
        conversion.prepare(*carried);
        return placement.write_row(*carried, conversion, present.gate_count, row);
    });
    return moment;
}

}  // namespace

Result<std::vector<PresentMoment>> sweep_moments(const DecodedSweep& sweep, std::size_t sweep_index) {
    if (sweep.radials.empty())
        return RadarError::malformed_record(0, "sweep " + std::to_string(sweep_index) + " has no radials");
    std::vector<PresentMoment> present = present_moments(sweep.radials);
    if (present.empty())
        return RadarError::malformed_record(0, "sweep " + std::to_string(sweep_index) + " has no supported moments");
    return present;
}

Result<SweepData> build_sweep(const DecodedSweep& sweep, std::size_t sweep_index, const ElevationCut* cut) {
    const std::vector<Radial>& radials = sweep.radials;
    VORLAN_TRY_ASSIGN(present, sweep_moments(sweep, sweep_index));

    RangeAxis axis = build_range_axis(present);
    const std::vector<std::size_t> order =
        common::sort_ray_indices(radials, [](const Radial& radial) { return radial.azimuth; });

    SweepData built;
    built.coordinates = common::gather_ray_coordinates(
        order, radials, [](const Radial& radial) { return radial.azimuth; },
        [](const Radial& radial) { return radial.elevation; }, radial_time_seconds);
    // Moments of one sweep are built in parallel too: the largest sweep alone
    // would otherwise bound the whole read.
    const auto moment_of = [&](std::size_t m) -> Result<MomentData> {
        return build_moment(sweep, order, present[m], axis.gate_of_cell[m]);
    };
    const auto spread =
        pool::spread_for_grid_bytes(radials.size() * axis.range_m.size() * present.size() * sizeof(float));
    auto moments = pool::map_index<MomentData, RadarError>(present.size(), moment_of, spread);
    if (!moments) return std::move(moments).error();
    for (MomentData& moment : *moments) built.insert_moment(std::move(moment));
    built.coordinates.range = std::move(axis.range_m);

    SweepMetadata& metadata = built.metadata;
    metadata.sweep_number = sweep.elevation_number;
    metadata.fixed_angle = cut ? cut_elevation_deg(cut->elevation_angle) : median_elevation(radials).value_or(NAN);
    metadata.sweep_mode = SweepMode::AzimuthSurveillance;
    metadata.is_complete = sweep.is_complete;
    if (cut) metadata.nexrad_attrs = sweep_attrs_from_cut(*cut);
    return built;
}

}  // namespace vorlan::nexrad
