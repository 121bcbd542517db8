#!/usr/bin/env bash
# Builds the module with pip (scikit-build-core, incremental in build/wheel) and
# installs it into .venv, unless it is installed and nothing it is built from
# changed since: C++ tests and benchmarks do not count.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
py="$root/.venv/bin/python"
stamp="$root/.venv/vorlan-module.stamp"

up_to_date() {
  [ -f "$stamp" ] || return 1
  "$py" -c 'import importlib.util, sys; sys.exit(importlib.util.find_spec("_vorlan") is None)' || return 1
  # Folders count too: a removed file changes its folder's time.
  changed="$(cd "$root" && find CMakeLists.txt pyproject.toml src python/CMakeLists.txt python/exports.map python/src \
    \( -name tests -o -name testing \) -prune -o -newer "$stamp" -print -quit)"
  [ -z "$changed" ]
}

up_to_date && exit 0
echo "building and installing the module into .venv (the first build takes a minute or two)"
# Stamped before the build, so an edit made while it runs is built next time.
touch "$stamp.next"
"$py" -m pip install -q --no-build-isolation "$root"
mv "$stamp.next" "$stamp"
