/*
 * Compares two decoded radar results bit for bit and aborts through fail at the first difference,
 * with a label naming where it lies. The overloads of same cover floats by their bytes, optionals,
 * vectors, pairs, times and the per-format attribute structs, and same_fields folds same over a
 * list of member pointers, so each struct comparison is just its member list. Grids are compared
 * with one memcmp, and walked cell by cell only to locate a failure already found. The public
 * checks nest: volume into metadata and sweeps, sweep into sweep metadata, coordinates and
 * moments, moment into attributes and grids; same_rows answers with a bool instead of failing.
 */
#include "compare.hpp"

#include <cstring>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "invariants.hpp"

namespace vorlan::fuzz {
namespace {

// Declared first, so that each overload sees every other one.
template <class T>
bool same(const T& a, const T& b);
template <class T>
bool same(const std::optional<T>& a, const std::optional<T>& b);
template <class T>
bool same(const std::vector<T>& a, const std::vector<T>& b);
template <class T, class U>
bool same(const std::pair<T, U>& a, const std::pair<T, U>& b);
bool same(const UtcDateTime& a, const UtcDateTime& b);
bool same(const NexradVolumeAttrs& a, const NexradVolumeAttrs& b);
bool same(const SigmetVolumeAttrs& a, const SigmetVolumeAttrs& b);
bool same(const SigmetSweepAttrs& a, const SigmetSweepAttrs& b);
bool same(const Level3SweepAttrs& a, const Level3SweepAttrs& b);
bool same(const LevelEncoding& a, const LevelEncoding& b);

// Floating-point values by their bits: NaN equals NaN, -0 differs from +0.
template <class T>
bool same(const T& a, const T& b) {
    // Example: two NaNs with the same payload match here although == would call them unequal,
    // while 0.0 and -0.0 differ in the sign bit and do not match.
    if constexpr (std::is_floating_point_v<T>)
        return std::memcmp(&a, &b, sizeof(T)) == 0;
    else
        return a == b;
}

template <class T>
bool same(const std::optional<T>& a, const std::optional<T>& b) {
    // Two empty optionals match without dereferencing; one empty and one full never match.
    return a.has_value() == b.has_value() && (!a || same(*a, *b));
}

template <class T>
bool same(const std::vector<T>& a, const std::vector<T>& b) {
    // The size check comes first so the loop can index b with a's indices.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (!same(a[i], b[i])) return false;
    return true;
}

template <class T, class U>
bool same(const std::pair<T, U>& a, const std::pair<T, U>& b) {
    return same(a.first, b.first) && same(a.second, b.second);
}

template <class T, class... Members>
bool same_fields(const T& a, const T& b, Members T::*... members) {
    // A fold over &&: same_fields(a, b, &A::x, &A::y) is same(a.x, b.x) && same(a.y, b.y),
    // stopping at the first member that differs; a member not listed is never compared.
    return (same(a.*members, b.*members) && ...);
}

bool same(const UtcDateTime& a, const UtcDateTime& b) {
    // Seconds and nanoseconds are compared separately rather than as one combined value.
    return a.unix_seconds() == b.unix_seconds() && a.nanoseconds() == b.nanoseconds();
}

bool same(const NexradVolumeAttrs& a, const NexradVolumeAttrs& b) {
    using A = NexradVolumeAttrs;
    // Only the members listed here are compared, so a member added to NexradVolumeAttrs goes
    // unchecked until it is added to this list.
    return same_fields(a, b, &A::dynamic_scan_type, &A::mpda_vcp, &A::base_tilt_vcp, &A::num_base_tilts,
                       &A::vcp_truncated, &A::vcp_sequence_active, &A::number_elevation_cuts,
                       &A::doppler_velocity_resolution, &A::vcp_pulse_width, &A::avset_enabled, &A::ebc_enabled,
                       &A::super_res_status, &A::rda_build_number, &A::operational_mode, &A::actual_elevation_cuts,
                       &A::sweep_attrs, &A::sweep_time_ranges);
}

bool same(const SigmetVolumeAttrs& a, const SigmetVolumeAttrs& b) {
    using A = SigmetVolumeAttrs;
    return same_fields(a, b, &A::task_name, &A::iris_version, &A::prf_hz, &A::prf_low_hz, &A::nyquist_velocity_ms,
                       &A::unambiguous_range_m, &A::scan_mode);
}

bool same(const SigmetSweepAttrs& a, const SigmetSweepAttrs& b) {
    return same_fields(a, b, &SigmetSweepAttrs::sweep_mode, &SigmetSweepAttrs::fixed_angle_deg);
}

bool same(const Level3SweepAttrs& a, const Level3SweepAttrs& b) {
    using A = Level3SweepAttrs;
    return same_fields(a, b, &A::site, &A::category, &A::prefix_index, &A::message_code, &A::vcp);
}

bool same(const LevelEncoding& a, const LevelEncoding& b) {
    using L = LevelEncoding;
    return same_fields(a, b, &L::minimum, &L::increment, &L::level_count, &L::first_value_level);
}

bool same(const SweepMetadata& a, const SweepMetadata& b) {
    using M = SweepMetadata;
    return same_fields(a, b, &M::sweep_number, &M::fixed_angle, &M::sweep_mode, &M::prt_mode, &M::follow_mode,
                       &M::is_complete, &M::nexrad_attrs, &M::sigmet_attrs, &M::level3_attrs);
}

template <class T>
bool same_grid(const Grid<T>& a, const Grid<T>& b) {
    // An empty grid skips memcmp, whose pointers must be valid even for a length of zero.
    return a.rows() == b.rows() && a.columns() == b.columns() &&
           (a.size() == 0 || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0);
}

// The first cell in which two grids of one shape differ (their size when none does).
template <class T>
std::size_t first_different_cell(const Grid<T>& a, const Grid<T>& b) {
    std::size_t i = 0;
    while (i < a.size() && same(a.data()[i], b.data()[i])) ++i;
    return i;
}

void check_same_moment(const MomentData& a, const MomentData& b, const std::string& what) {
    check_same_moment_attributes(a, b, what);
    // Shapes are checked before same_grid so that first_different_cell can index b with a's size.
    if (a.data.rows() != b.data.rows() || a.data.columns() != b.data.columns())
        fail(what + ": grids of another shape");
    // Whole grids first, bit for bit as the cells are: walking hundreds of
    // millions of cells one by one took most of a small input's time.
    if (!same_grid(a.data, b.data)) {
        const std::size_t cell = first_different_cell(a.data, b.data);
        const std::size_t columns = a.data.columns();
        // The flat index is split into row and column: cell 1234 of a grid with 500 columns is (2,
        // 234). Columns cannot be zero here, since an empty grid never fails same_grid.
        fail(what + ": cell (" + std::to_string(cell / columns) + ", " + std::to_string(cell % columns) +
             ") differs");
    }
    // Raw levels must be present on both sides or on neither; when present, they are compared
    // whole and no differing cell is reported.
    if (a.raw_levels.has_value() != b.raw_levels.has_value() ||
        (a.raw_levels && !same_grid(*a.raw_levels, *b.raw_levels)))
        fail(what + ": raw levels differ");
}

}  // namespace

void check_same_moment_attributes(const MomentData& a, const MomentData& b, const std::string& what) {
    using M = MomentData;
    // Exposed on its own so callers can compare a moment's attributes without its grids.
    if (!same_fields(a, b, &M::name, &M::standard_name, &M::long_name, &M::units, &M::fill_value, &M::scale_factor,
                     &M::add_offset, &M::level_encoding))
        fail(what + ": attributes differ");
}

void check_same_sweep_metadata(const SweepMetadata& a, const SweepMetadata& b, const std::string& what) {
    if (!same(a, b)) fail(what + ": sweep metadata differ");
}

void check_same_metadata(const VolumeMetadata& a, const VolumeMetadata& b, const std::string& what, Source source) {
    using V = VolumeMetadata;
    // The instrument name is skipped for Source::Differs, because a path and a byte read may name
    // it differently.
    if (source == Source::Same && a.instrument_name != b.instrument_name) fail(what + ": instrument names differ");
    if (!same_fields(a, b, &V::institution, &V::latitude, &V::longitude, &V::altitude, &V::altitude_agl,
                     &V::frequency, &V::site_id, &V::volume_number, &V::platform_type, &V::attributes))
        fail(what + ": site or volume fields differ");
    if (!same(a.time_coverage_start, b.time_coverage_start) || !same(a.time_coverage_end, b.time_coverage_end))
        fail(what + ": time coverage differs");
    if (!same(a.sweep_group_names, b.sweep_group_names) || !same(a.sweep_fixed_angles, b.sweep_fixed_angles))
        fail(what + ": sweeps listed differ (" + std::to_string(a.sweep_group_names.size()) + " and " +
             std::to_string(b.sweep_group_names.size()) + " names)");
    if (!same(a.incomplete_sweeps, b.incomplete_sweeps)) fail(what + ": incomplete sweeps differ");
    if (!same(a.nexrad_attrs, b.nexrad_attrs) || !same(a.sigmet_attrs, b.sigmet_attrs))
        fail(what + ": format attributes differ");
}

void check_same_sweep(const SweepData& a, const SweepData& b, const std::string& what) {
    check_same_sweep_metadata(a.metadata, b.metadata, what);
    const Coordinates& p = a.coordinates;
    const Coordinates& q = b.coordinates;
    // The ray arrays go through the vector overload, so times and angles are compared bitwise too.
    if (!same(p.azimuth, q.azimuth) || !same(p.elevation, q.elevation) || !same(p.time, q.time))
        fail(what + ": ray coordinates differ (" + std::to_string(p.azimuth.size()) + " and " +
             std::to_string(q.azimuth.size()) + " rays)");
    if (!same(p.range, q.range)) fail(what + ": range axes differ");
    // With equal counts, finding each of a's names in b also rules out any extra name in b.
    if (a.moments.size() != b.moments.size()) fail(what + ": another number of moments");
    for (const auto& [name, moment] : a.moments) {
        const auto other = b.moments.find(name);
        if (other == b.moments.end()) fail(what + ": moment " + name + " on one side only");
        check_same_moment(moment, other->second, what + ", moment " + name);
    }
}

void check_same_volume(const VolumeData& a, const VolumeData& b, const std::string& what, Source source) {
    check_same_metadata(a.metadata, b.metadata, what, source);
    // Sweeps are paired by position, so the same sweeps in another order fail.
    if (a.sweeps.size() != b.sweeps.size())
        fail(what + ": " + std::to_string(a.sweeps.size()) + " and " + std::to_string(b.sweeps.size()) + " sweeps");
    for (std::size_t i = 0; i < a.sweeps.size(); ++i)
        check_same_sweep(a.sweeps[i], b.sweeps[i], what + ", sweep " + std::to_string(i));
}

// Only the data grids are compared, not raw levels or attributes. row_a and row_b must be below
// each grid's row count, because the offsets are not checked.
bool same_rows(const SweepData& a, std::size_t row_a, const SweepData& b, std::size_t row_b) {
    if (a.moments.size() != b.moments.size()) return false;
    for (const auto& [name, moment] : a.moments) {
        const auto other = b.moments.find(name);
        if (other == b.moments.end()) return false;
        const Grid<float>& p = moment.data;
        const Grid<float>& q = other->second.data;
        // A row of zero columns counts as equal without calling memcmp.
        if (p.columns() != q.columns() ||
            (p.columns() != 0 &&
             std::memcmp(p.data() + row_a * p.columns(), q.data() + row_b * q.columns(), p.columns() * sizeof(float)) !=
                 0))
            return false;
    }
    return true;
}

}  // namespace vorlan::fuzz
