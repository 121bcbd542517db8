#!/usr/bin/env bash
# Cross-checks _vorlan's CfRadial1 reads against Py-ART and xradar and its coverage
# times against netCDF4, then times whole reads beside a bare netCDF4 read. Uses the two
# environments that run.sh sets up; results go to bench/.out/crosscheck/cfradial1.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/environments.sh"
out="$root/bench/.out/crosscheck/cfradial1"
require_environments cfradial1_run

rm -rf "$out" && mkdir -p "$out"
echo "== CfRadial1: dumping what each reader returns"
"$project" "$here/cfradial1_dump_vorlan.py" "$out"
"$peers" "$here/cfradial1_dump_peers.py" "$out"
echo "== CfRadial1: comparing"
"$peers" "$here/cfradial1_compare.py" "$out" "$out/report.md"
rm -f "$out"/*.npz

echo "== CfRadial1: timing whole reads ($repeats runs each, medians)"
"$project" "$here/cfradial1_timing.py" vorlan "$out/time-vorlan.json" "$repeats"
for reader in netcdf4 pyart xradar; do
  "$peers" "$here/cfradial1_timing.py" "$reader" "$out/time-$reader.json" "$repeats"
done
"$peers" "$here/cfradial1_table.py" "$out/time-vorlan.json" "$out/time-netcdf4.json" \
  "$out/time-pyart.json" "$out/time-xradar.json" | tee "$out/timing.md"
echo "== CfRadial1 report: $out/report.md, table: $out/timing.md"
