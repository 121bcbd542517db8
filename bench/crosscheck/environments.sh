# Sourced by the cross-check scripts: where things are, and the two Python
# environments (the project's .venv and the peers' bench/.venv-peers).
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
export VORLAN_TESTDATA="${VORLAN_TESTDATA:-$root/../shared/testdata}"
repeats="${CROSSCHECK_REPEATS:-5}"
project="$root/.venv/bin/python"
peers="$root/bench/.venv-peers/bin/python"

# Fails unless both environments exist (run.sh makes them).
require_environments() {
  local python
  for python in "$project" "$peers"; do
    [ -x "$python" ] || { echo "$1: $python is missing; run bench/crosscheck/run.sh once" >&2; exit 1; }
  done
}
