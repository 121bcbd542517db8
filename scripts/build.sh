#!/usr/bin/env bash
# Builds the core library, the C++ tests and installs the module into .venv.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"
py="$root/.venv/bin/python"

cmake -S "$root" -B "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DVORLAN_BUILD_MODULE=OFF \
  -DPython3_EXECUTABLE="$py" >/dev/null
cmake --build "$root/build/release" -j "$jobs"
"$py" -m pip install -q --no-build-isolation "$root"
