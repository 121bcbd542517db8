// Level II reads of one input under the three incomplete-sweep policies,
// checked against the read that keeps every sweep as built.
#pragma once

#include "records.hpp"

namespace vorlan::fuzz {

// Drop gives the complete sweeps of `keep`, and the same metadata apart from
// the sweeps it lists.
void check_drop_against_keep(const VolumeData& keep, const VolumeData& drop);

// Pad leaves complete sweeps and sweeps it cannot pad as built; a padded
// sweep keeps the metadata, range axis and moment attributes, has every
// bin at its centre azimuth, and holds every ray of the kept one in the bin
// the ray falls in, unless a ray before it (in azimuth order) took that
// bin; bins no ray took are all NaN.
void check_pad_against_keep(const VolumeData& keep, const VolumeData& pad);

}  // namespace vorlan::fuzz
