#!/usr/bin/env bash
# Builds the libFuzzer harnesses of fuzz/ with clang (ASan and UBSan, the
# core instrumented too), cuts their seed corpora from the test data, and
# runs each harness for SECONDS in all: half of it on a pool of 1 worker,
# half on 4 (VORLAN_NUM_THREADS, read once per process, so two processes),
# several runs at once. Fails when any run reports a finding (crash,
# sanitizer report, broken invariant, results of two reads that differ,
# leak, input slower than 10 s, or more than 2 GiB of memory); the input
# that caused it is kept in build/fuzz/findings/, the log in build/fuzz/logs/,
# both named after the harness and the worker count.
#
#   bash scripts/fuzz.sh SECONDS [HARNESS...]
#
# The default harnesses are every one but cfradial1_hdf5: raw netCDF-4 bytes
# crash HDF5 1.10.8 itself inside nc_open within seconds (heap corruption
# and leaks out of our reach), so that one runs only when named, and its
# findings are sorted by hand: a stack that enters the libraries through
# NcFile::open (nc_open, given only a path) is theirs, any other is ours.
# cfradial1_netcdf4 covers the reader on netCDF-4 files HDF5 wrote itself.
#
# VORLAN_FUZZ_SEED (default 1) fixes libFuzzer's random seed, so a run is
# repeatable up to the number of inputs the time allows; 0 picks a new one.
# VORLAN_FUZZ_JOBS (default: the CPU count) runs go at once.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
source "$root/scripts/lib/clang.sh"
seconds="${1:?usage: fuzz.sh SECONDS [HARNESS...]}"
shift
harnesses=("$@")
if [ "${#harnesses[@]}" -eq 0 ]; then
  harnesses=(level2_bytes level2_chunks sigmet_bytes level3_bytes cfradial1_classic cfradial1_netcdf4
             nexrad_record_moment nexrad_span_moment dealias)
fi
testdata="${VORLAN_TESTDATA:-$root/../shared/testdata}"
[ -d "$testdata" ] || { echo "fuzz: the test-data folder $testdata is missing (set VORLAN_TESTDATA)" >&2; exit 1; }
clang="$(find_clang)" || { echo "fuzz: no clang++ is installed (run scripts/setup.sh)" >&2; exit 1; }

build="$root/build/fuzz"
cmake -S "$root" -B "$build" -DCMAKE_CXX_COMPILER="$clang" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVORLAN_BUILD_MODULE=OFF -DVORLAN_BUILD_TESTS=OFF -DVORLAN_BUILD_FUZZERS=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target vorlan_fuzzers >/dev/null

# Fresh seeds and an empty working corpus each run: what one run finds does
# not change the next.
rm -rf "$build/seeds" "$build/corpus" "$build/logs"
mkdir -p "$build/corpus" "$build/logs" "$build/findings"
"$build/fuzz/vorlan_fuzz_seeds" "$testdata" "$build/seeds"

run_one() {
  local name="$1" threads="$2" run="$1-t$2" start status
  mkdir -p "$build/corpus/$run"
  start=$(date +%s)
  status=0
  VORLAN_NUM_THREADS="$threads" "$build/fuzz/fuzz_$name" -max_total_time="$run_seconds" \
    -seed="${VORLAN_FUZZ_SEED:-1}" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$build/findings/$run-" "$build/corpus/$run" "$build/seeds/$name" \
    >"$build/logs/$run.log" 2>&1 || status=$?
  if [ "$status" -eq 0 ]; then
    echo "fuzz: $name on $threads worker(s) clean after $(( $(date +%s) - start )) s"
  else
    echo "fuzz: $name on $threads worker(s) FINDING after $(( $(date +%s) - start )) s (log: build/fuzz/logs/$run.log)"
    grep -E "^(==[0-9]+==ERROR|SUMMARY|fuzz invariant broken|Test unit written)" \
      "$build/logs/$run.log" | head -n 8 | sed 's/^/    /'
    local finding
    finding="$(sed -n 's/^.*Test unit written to \(.*\)$/\1/p' "$build/logs/$run.log" | head -n 1)"
    echo "    replay: VORLAN_NUM_THREADS=$threads ASAN_OPTIONS=fast_unwind_on_malloc=0 build/fuzz/fuzz/fuzz_$name" \
      "${finding:-FILE}"
    return 1
  fi
}
export -f run_one
# Half the time each; the 1-worker runs of every harness start first.
run_seconds=$(( (seconds + 1) / 2 ))
export build run_seconds

for threads in 1 4; do
  printf "%s $threads\n" "${harnesses[@]}"
done | xargs -P "${VORLAN_FUZZ_JOBS:-$(nproc)}" -L 1 bash -c 'run_one "$0" "$1"'
