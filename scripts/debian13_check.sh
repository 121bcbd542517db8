#!/usr/bin/env bash
# Runs the two README commands as a new user on Debian 13 (trixie) would:
# makes a fresh trixie root in DIR with debootstrap, installs what such a user
# starts from (build-essential, cmake, Python 3.13, git), clones this
# checkout's committed HEAD to DIR/work/main with the shared folder beside it
# (read-only), and runs scripts/decode.sh and .ci/run there, timing each. The
# summary decode.sh prints there must equal, byte for byte, the one it prints
# here. Needs root, debootstrap and the network; logs land in DIR/work/logs.
#
#   bash scripts/debian13_check.sh DIR [--with-clang-14]
#
# --with-clang-14 first installs clang-14 and libclang-rt-14-dev from Debian
# 12 at a low pin priority, as machines upgraded from Debian 12 carry them.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="${1:?usage: debian13_check.sh DIR [--with-clang-14]}"
with_clang_14="${2:-}"
shared="$(cd "$root/../shared" && pwd)"
[ "$(id -u)" -eq 0 ] || { echo "debian13_check: run as root (debootstrap, chroot, mount)" >&2; exit 1; }
[ ! -e "$dir" ] || { echo "debian13_check: $dir exists; give a new folder" >&2; exit 1; }
command -v debootstrap >/dev/null || apt-get install -y -qq debootstrap >/dev/null

mounts=()
unmount_all() {
  local i
  for (( i = ${#mounts[@]} - 1; i >= 0; i-- )); do umount "${mounts[i]}" || true; done
}
trap unmount_all EXIT
bind() {  # bind SOURCE TARGET [ro]
  mkdir -p "$2"
  mount --bind "$1" "$2"
  mounts+=("$2")
  [ "${3:-}" != ro ] || mount -o remount,bind,ro "$2"
}
in_root() {
  chroot "$dir" /usr/bin/env -i PATH=/usr/local/bin:/usr/bin:/bin:/usr/sbin:/sbin HOME=/root LANG=C.UTF-8 \
    DEBIAN_FRONTEND=noninteractive PIP_CERT=/root/ca-certificates.crt CI=true bash -c "$1"
}
timed() {  # timed NAME COMMAND: runs COMMAND in the root, output to the log NAME
  local start=$SECONDS status=0
  in_root "$2" >"$dir/work/logs/$1.log" 2>&1 || status=$?
  echo "debian13_check: $1: exit $status after $(( SECONDS - start )) s (log: $dir/work/logs/$1.log)"
  return "$status"
}

start=$SECONDS
debootstrap --variant=minbase trixie "$dir" http://deb.debian.org/debian >/dev/null
for d in proc sys dev dev/pts; do bind "/$d" "$dir/$d"; done
cp /etc/resolv.conf "$dir/etc/resolv.conf"
cp /etc/ssl/certs/ca-certificates.crt "$dir/root/ca-certificates.crt"
in_root "apt-get update -qq && apt-get install -y -qq build-essential cmake python3.13 python3.13-dev python3.13-venv \
  git ca-certificates >/dev/null"
if [ "$with_clang_14" = --with-clang-14 ]; then
  echo "deb http://deb.debian.org/debian bookworm main" >"$dir/etc/apt/sources.list.d/bookworm.list"
  printf 'Package: *\nPin: release n=bookworm\nPin-Priority: 100\n' >"$dir/etc/apt/preferences.d/bookworm"
  in_root "apt-get update -qq && apt-get install -y -qq clang-14 libclang-rt-14-dev >/dev/null"
fi
echo "debian13_check: root made in $(( SECONDS - start )) s"

git clone -q "$root" "$dir/work/main"
bind "$shared" "$dir/work/shared" ro
mkdir -p "$dir/work/logs"
timed decode-first "cd /work/main && bash scripts/decode.sh"
in_root "cd /work/main && bash scripts/decode.sh" >"$dir/work/logs/decode-trixie.out"
bash "$root/scripts/decode.sh" >/dev/null
bash "$root/scripts/decode.sh" >"$dir/work/logs/decode-here.out"
if cmp "$dir/work/logs/decode-here.out" "$dir/work/logs/decode-trixie.out"; then
  echo "debian13_check: decode.sh prints the same summary here and on trixie"
else
  echo "debian13_check: decode.sh prints another summary on trixie" >&2
  exit 1
fi
timed ci-run "cd /work/main && bash .ci/run"
