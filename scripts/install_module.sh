#!/usr/bin/env bash
# Builds the module with pip (scikit-build-core, incremental in build/ in a
# folder per interpreter's wheel tag) and installs it into .venv, unless it is
# installed and nothing it is built from changed since: C++ tests and
# benchmarks do not count.
#
#   bash scripts/install_module.sh [--with-tests]
#
# --with-tests builds in build/release instead, the C++ tests with the module,
# so that the core is compiled once for both; the build always runs then, as
# changes to the tests count.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
py="$root/.venv/bin/python"
stamp="$root/.venv/vorlan-module.stamp"
settings=()
[ "${1:-}" != --with-tests ] || settings=(-C build-dir=build/release -C cmake.define.VORLAN_BUILD_TESTS=ON)

up_to_date() {
  [ -f "$stamp" ] || return 1
  "$py" -c 'import importlib.util, sys; sys.exit(importlib.util.find_spec("_vorlan") is None)' || return 1
  # Folders count too: a removed file changes its folder's time.
  changed="$(cd "$root" && find CMakeLists.txt pyproject.toml src python/CMakeLists.txt python/exports.map python/src \
    \( -name tests -o -name testing \) -prune -o -newer "$stamp" -print -quit)"
  [ -z "$changed" ]
}

if [ "${#settings[@]}" -gt 0 ]; then
  echo "building the C++ tests and the module in build/release, installing the module into .venv"
else
  up_to_date && exit 0
  echo "building and installing the module into .venv (the first build takes a minute or two)"
fi
# Make, as a plain cmake build of build/release uses (scikit-build-core would
# take a ninja it finds, which that folder's cache refuses), on every core.
export CMAKE_GENERATOR="${CMAKE_GENERATOR:-Unix Makefiles}"
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
# Stamped before the build, so an edit made while it runs is built next time.
touch "$stamp.next"
"$py" -m pip install -q --no-build-isolation "${settings[@]}" "$root"
mv "$stamp.next" "$stamp"
