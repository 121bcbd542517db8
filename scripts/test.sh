#!/usr/bin/env bash
# Sets up what is missing, builds, and runs every test: the C++ tests, the same
# tests again under AddressSanitizer and UndefinedBehaviorSanitizer and again
# built with clang (the release's own, see lib/clang.sh), a check that the module exports nothing but its init
# function, every fuzz harness for 20 seconds (half on 1 worker, half on 4),
# and the Python tests against the installed module.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/lib/clang.sh"
export VORLAN_TESTDATA="${VORLAN_TESTDATA:-$root/../shared/testdata}"
if [ ! -d "$VORLAN_TESTDATA" ]; then
  echo "test: the test-data folder $VORLAN_TESTDATA is missing (set VORLAN_TESTDATA)" >&2
  exit 1
fi

step_name="" step_start=$SECONDS
# Ends the step running with how long it took, and starts the one named.
step() {
  [ -z "$step_name" ] || echo "== $step_name: $(( SECONDS - step_start )) s"
  step_name="$1" step_start=$SECONDS
  [ -z "$step_name" ] || echo "== $step_name"
}

step "Setup and build"
bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh"
jobs="$(nproc)"

step "C++ tests"
ctest --test-dir "$root/build/release" --output-on-failure -j "$jobs"

step "C++ tests under ASan and UBSan"
# Line tables (-g1) are all a sanitizer's report needs; full debug information
# doubles the time the tests take to compile.
cmake -S "$root" -B "$root/build/sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  -DVORLAN_BUILD_MODULE=OFF -DVORLAN_SANITIZE=ON >/dev/null
cmake --build "$root/build/sanitize" -j "$jobs"
ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir "$root/build/sanitize" --output-on-failure -j "$jobs"

clang="$(find_clang)" || { echo "test: no clang++ is installed (run scripts/setup.sh)" >&2; exit 1; }
step "C++ tests built with clang ${clang#clang++-}"
cmake -S "$root" -B "$root/build/clang" -DCMAKE_CXX_COMPILER="$clang" -DCMAKE_BUILD_TYPE=Release \
  -DVORLAN_BUILD_MODULE=OFF >/dev/null
cmake --build "$root/build/clang" -j "$jobs"
ctest --test-dir "$root/build/clang" --output-on-failure -j "$jobs"

step "Module exports"
module="$("$root/.venv/bin/python" -c 'import importlib.util as u; s = u.find_spec("_vorlan"); print(s.origin if s else "")')"
if [ -z "$module" ]; then
  echo "no _vorlan module is installed yet"
else
  exported="$(nm -D --defined-only "$module" | awk '{print $3}' | sort -u)"
  if [ "$exported" != "PyInit__vorlan" ]; then
    echo "test: $module must export only PyInit__vorlan, it exports:" >&2
    echo "$exported" >&2
    exit 1
  fi
  echo "only PyInit__vorlan"
fi

step "Fuzz harnesses, 20 s each (10 s on 1 worker, 10 s on 4)"
bash "$root/scripts/fuzz.sh" 20

step "Python tests"
cd "$root"
status=0
"$root/.venv/bin/python" -m pytest -q python/tests || status=$?
step ""
# Exit 5 means no test was collected: that is a failure here too.
exit "$status"
