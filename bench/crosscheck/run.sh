#!/usr/bin/env bash
# Cross-checks _vorlan's NEXRAD Level II reads against the peer readers Py-ART, MetPy
# and xradar, sweep by sweep, then times whole reads of all four side by side; then the
# same for SIGMET/IRIS (sigmet_run.sh) and CfRadial1 (cfradial1_run.sh) against
# Py-ART and xradar.
# Peers live in their own environment (bench/.venv-peers); results go to bench/.out/crosscheck.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/environments.sh"
out="$root/bench/.out/crosscheck"

# The project environment, with the module built into it when it is not there yet.
bash "$root/scripts/setup.sh"
"$project" -c 'import _vorlan' 2>/dev/null || bash "$root/scripts/build.sh"

# The peers' environment, made from the interpreter the project's environment uses.
if [ ! -x "$peers" ]; then
  "$("$project" -c 'import sys; print(sys._base_executable)')" -m venv "$root/bench/.venv-peers"
fi
"$peers" -m pip install -q -r "$here/requirements-peers.txt"

rm -rf "$out" && mkdir -p "$out"
echo "== dumping what each reader returns"
"$project" "$here/dump_vorlan.py" "$out"
"$peers" "$here/dump_peers.py" "$out"
echo "== comparing"
"$peers" "$here/compare.py" "$out" "$out/report.md"
rm -f "$out"/*.npz  # several GB of grids; the report keeps what differed

echo "== timing whole reads ($repeats runs each, medians)"
"$project" "$here/timing.py" vorlan "$out/time-vorlan.json" "$repeats"
VORLAN_NUM_THREADS=1 "$project" "$here/timing.py" vorlan "$out/time-vorlan-1.json" "$repeats"
"$peers" "$here/timing.py" pyart "$out/time-pyart.json" "$repeats"
"$peers" "$here/timing.py" metpy "$out/time-metpy.json" "$repeats"
"$peers" "$here/timing.py" xradar "$out/time-xradar.json" "$repeats"
"$peers" "$here/table.py" "$out/time-vorlan.json" "$out/time-vorlan-1.json" \
  "$out/time-pyart.json" "$out/time-metpy.json" "$out/time-xradar.json" | tee "$out/timing.md"
echo "== report: $out/report.md, table: $out/timing.md"

bash "$here/sigmet_run.sh"
bash "$here/cfradial1_run.sh"
