#!/usr/bin/env bash
# Installs what a fresh machine lacks: Debian build packages (clang and
# libFuzzer for the fuzz harnesses among them) and a Python 3.13 virtual
# environment in .venv with NumPy, pytest and the build backend.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/lib/clang.sh"

# The release's clang and its libclang-rt (which carries libFuzzer and the
# clang sanitizer runtimes) build the fuzz harnesses; on a release of neither
# kind, its default clang.
clang_version="$(release_clang_version)"
if [ -n "$clang_version" ]; then
  clang_packages=("clang-$clang_version" "libclang-rt-$clang_version-dev")
else
  clang_packages=(clang libclang-rt-dev)
fi
packages=(build-essential cmake pkg-config libbz2-dev libtbb-dev libnetcdf-dev libhdf5-dev libgtest-dev zlib1g-dev
          "${clang_packages[@]}")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
# A pip-installed cmake on PATH serves as well as Debian's.
if command -v cmake >/dev/null 2>&1; then
  kept=(); for p in "${missing[@]}"; do [ "$p" = cmake ] || kept+=("$p"); done; missing=("${kept[@]+"${kept[@]}"}")
fi
if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=(); [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
fi

find_python() {
  for candidate in "${VORLAN_PYTHON:-}" python3.13 "$HOME/.pyenv/versions/3.13"*/bin/python3 /usr/bin/python3.13 /usr/local/bin/python3.13; do
    [ -n "$candidate" ] || continue
    if command -v "$candidate" >/dev/null 2>&1 &&
       "$candidate" -c 'import sys, venv; sys.exit(0 if sys.version_info >= (3, 13) else 1)' 2>/dev/null; then
      command -v "$candidate"; return 0
    fi
  done
  return 1
}

venv="$root/.venv"
if [ ! -x "$venv/bin/python" ]; then
  python="$(find_python)" || { echo "setup: no Python 3.13 or newer found (set VORLAN_PYTHON)" >&2; exit 1; }
  echo "setup: creating $venv with $python"
  "$python" -m venv "$venv"
fi
# Looked up, not imported: importing them takes longer than everything else here.
if ! "$venv/bin/python" -c 'import importlib.util as u, sys; sys.exit(any(u.find_spec(m) is None for m in ("numpy", "pytest", "scikit_build_core")))'; then
  "$venv/bin/python" -m pip install -q --upgrade pip
  "$venv/bin/python" -m pip install -q "numpy>=2" pytest "scikit-build-core>=0.10"
fi
