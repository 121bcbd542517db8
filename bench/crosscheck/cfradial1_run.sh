#!/usr/bin/env bash
# The CfRadial1 part of the cross-check (run.sh calls it once the environments exist):
# _vorlan against Py-ART and xradar, coverage times against netCDF4, then whole-read
# timings beside a bare netCDF4 read. Usage: cfradial1_run.sh OUT_DIR REPEATS.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
out="$1/cfradial1"
repeats="$2"
project="$root/.venv/bin/python"
peers="$root/bench/.venv-peers/bin/python"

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
