#!/usr/bin/env bash
# Sets up what is missing, builds and installs the module when its sources
# changed, and prints a summary of one real NEXRAD Level II volume (default: a
# recorded KLBB volume from the test data). A relative path is taken from the
# folder the script is called from. A gzip or whole-file bzip2 volume is
# unwrapped by the example before it is read.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
testdata="${VORLAN_TESTDATA:-$root/../shared/testdata}"
path="${1:-$testdata/nexrad-level2/KLBB20160601_150025_V06}"
problem=""
if [ -d "$path" ]; then
  problem="$path is a folder, not a file"
elif [ ! -e "$path" ] && [ $# -eq 0 ]; then
  problem="the default file $path is missing (give a path, or set VORLAN_TESTDATA)"
elif [ ! -e "$path" ]; then
  problem="no such file: $path"
  [ "${path#/}" != "$path" ] || problem+=" (a relative path is taken from $PWD)"
elif [ ! -f "$path" ]; then
  problem="$path is not a regular file"
fi
if [ -n "$problem" ]; then
  echo "decode: $problem" >&2
  exit 1
fi

bash "$root/scripts/setup.sh"
bash "$root/scripts/install_module.sh"
exec "$root/.venv/bin/python" "$root/python/examples/summary.py" "$path"
