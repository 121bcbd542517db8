# Sourced by the scripts: which clang builds the clang tests and the fuzz
# harnesses. clang compiles against the newest GCC's standard library it
# finds, and clang 14 cannot parse GCC 14's C++20 <chrono> and <format>, so
# each Debian release's own clang is used: 14 on Debian 12, 19 on Debian 13
# (which has no clang 14).

# The clang version the machine's Debian release offers; empty when the
# release is neither.
release_clang_version() {
  local codename version_id
  codename="$(sed -n 's/^VERSION_CODENAME=//p' /etc/os-release 2>/dev/null | tr -d '"')"
  version_id="$(sed -n 's/^VERSION_ID=//p' /etc/os-release 2>/dev/null | tr -d '"')"
  case "$codename/$version_id" in
    bookworm/* | */12) echo 14 ;;
    trixie/* | */13) echo 19 ;;
  esac
}

# Prints the clang++ to use: the release's own when it is installed, else the
# newest installed, so that a clang 14 carried over from Debian 12 never
# stands in for a newer one. Fails when there is none.
find_clang() {
  local own newest
  own="$(release_clang_version)"
  if [ -n "$own" ] && command -v "clang++-$own" >/dev/null 2>&1; then
    echo "clang++-$own"
    return 0
  fi
  newest="$(compgen -c clang++- | sed -n 's/^clang++-\([0-9][0-9]*\)$/\1/p' | sort -n | tail -n 1)"
  [ -n "$newest" ] || return 1
  echo "clang++-$newest"
}
