#!/usr/bin/env bash
# Builds the core library and the C++ tests, and installs the module into .venv.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
jobs="$(nproc)"

cmake -S "$root" -B "$root/build/release" -DCMAKE_BUILD_TYPE=Release -DVORLAN_BUILD_MODULE=OFF >/dev/null
cmake --build "$root/build/release" -j "$jobs"
bash "$root/scripts/install_module.sh"
