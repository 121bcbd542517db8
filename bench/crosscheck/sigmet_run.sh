#!/usr/bin/env bash
# Cross-checks _vorlan's SIGMET/IRIS reads against the IRIS readers of Py-ART and xradar,
# sweep by sweep, then times whole reads of all three side by side. Uses the two
# environments that run.sh sets up; results go to bench/.out/crosscheck/sigmet.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/environments.sh"
out="$root/bench/.out/crosscheck/sigmet"
require_environments sigmet_run

rm -rf "$out" && mkdir -p "$out"
echo "== SIGMET: dumping what each reader returns"
"$project" "$here/sigmet_dump_vorlan.py" "$out"
"$peers" "$here/sigmet_dump_peers.py" "$out"
echo "== SIGMET: comparing"
"$peers" "$here/sigmet_compare.py" "$out" "$out/report.md"
rm -f "$out"/*.npz

echo "== SIGMET: timing whole reads ($repeats runs each, medians)"
"$project" "$here/sigmet_timing.py" vorlan "$out/time-vorlan.json" "$repeats"
VORLAN_NUM_THREADS=1 "$project" "$here/sigmet_timing.py" vorlan "$out/time-vorlan-1.json" "$repeats"
"$peers" "$here/sigmet_timing.py" pyart "$out/time-pyart.json" "$repeats"
"$peers" "$here/sigmet_timing.py" xradar "$out/time-xradar.json" "$repeats"
"$peers" "$here/sigmet_table.py" "$out/time-vorlan.json" "$out/time-vorlan-1.json" \
  "$out/time-pyart.json" "$out/time-xradar.json" | tee "$out/timing.md"
echo "== SIGMET: report: $out/report.md, table: $out/timing.md"
