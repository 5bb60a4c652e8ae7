#!/usr/bin/env bash
# Makes the Debian packages from the default preset's build (cpack, cmake/BrimvaleDeb.cmake):
#   build/default/packages/brimvale_<version>_amd64.deb
#   build/default/packages/libbrimvale-dev_<version>_amd64.deb
# then checks them as a user gets them: installed with apt-get into a minimal Debian 12 tree
# (debootstrap) that has nothing but what they depend on, the connection test passes its demo,
# bbtool and the example program built against libbrimvale-dev list the same lines, and the menu
# entry, icon and manual pages are in place. Needs root, dpkg-dev, debootstrap and
# desktop-file-utils (scripts/install-deps.sh), and the Debian archive this machine's apt uses.
#
#   scripts/package-deb.sh
set -euo pipefail
cd "$(dirname "$0")/.."

cmake --preset default >/dev/null
cmake --build --preset default

version=$(sed -n 's/^project(Brimvale VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
out="$PWD/build/default/packages"
app="$out/brimvale_${version}_amd64.deb"
dev="$out/libbrimvale-dev_${version}_amd64.deb"
rm -rf "$out"
cpack -G DEB --config build/default/CPackConfig.cmake -B "$out" >/dev/null
rm -rf "$out/_CPack_Packages"
for deb in "$app" "$dev"; do
  echo "$deb"
  dpkg-deb -f "$deb" Depends Suggests | sed 's/^/  /'
done

echo "=== checking the packages in a minimal Debian 12"
start=$SECONDS
scratch="$(mktemp -d)"
root="$scratch/bookworm"
cleanup() {
  # Unmount whatever is mounted in the tree, deepest first, before removing it; rm stays on this
  # file system in any case.
  awk -v r="$root/" 'index($2, r) == 1 {print $2}' /proc/mounts | sort -r | xargs -r -n1 umount
  rm -rf --one-file-system "$scratch"
}
trap cleanup EXIT
# Runs a command quietly, showing its output only when it fails.
quiet() { "$@" >"$scratch/log" 2>&1 || { cat "$scratch/log" >&2; return 1; }; }
# Runs a command in the tree with a clean environment (no display, no share root).
in_root() {
  chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
    DEBIAN_FRONTEND=noninteractive "$@"
}

# The menu entry, checked on this machine where desktop-file-validate is.
dpkg-deb -x "$app" "$scratch/app"
desktop-file-validate "$scratch/app/usr/share/applications/brimvale.desktop"

# The archive is the one this machine's apt is configured with (its sources list); $(...) are
# apt's field names.
# shellcheck disable=SC2016
mirror=$(apt-get indextargets --format '$(REPO_URI) $(RELEASE)' |
  awk '$2 == "bookworm" && m == "" {m = $1} END {print m}')
[ -n "$mirror" ] || { echo "no bookworm archive in this machine's apt sources" >&2; exit 1; }
quiet debootstrap --variant=minbase bookworm "$root" "$mirror"
mount -t proc proc "$root/proc"
cp "$app" "$dev" "$root/tmp/"
cp -r examples/list_lines "$root/tmp/list_lines"
quiet in_root apt-get update

# The programs, with their Depends only (no Recommends): what the package declares must be enough.
quiet in_root apt-get install -y --no-install-recommends "/tmp/${app##*/}"
in_root brimvale --demo --headless >"$scratch/demo.txt" || { cat "$scratch/demo.txt"; exit 1; }
tail -n 1 "$scratch/demo.txt"
in_root bbtool --help >/dev/null
for f in /usr/share/applications/brimvale.desktop /usr/share/icons/hicolor/48x48/apps/brimvale.png \
  /usr/share/icons/hicolor/256x256/apps/brimvale.png; do
  test -f "$root$f" || { echo "missing: $f" >&2; exit 1; }
done

# The library with its Depends, and what building against it takes: a compiler, CMake, make.
quiet in_root apt-get install -y --no-install-recommends "/tmp/${dev##*/}" g++ cmake make man-db \
  sqlite3
quiet in_root cmake -S /tmp/list_lines -B /tmp/list_lines/build
quiet in_root cmake --build /tmp/list_lines/build

# A demo host kept in the tree: the test, bbtool and the example must see the same lines.
lines=$(in_root brimvale --demo-dir /tmp/demo --headless |
  sed -n 's/^Result: passed, \([0-9]*\) lines listed$/\1/p')
host=(TEMP=/tmp/demo/temp BRIMVALE_SHARE_ROOT=/tmp/demo/shares)
from_bbtool=$(in_root "${host[@]}" bbtool --csv lines | tail -n +2 | wc -l)
from_example=$(in_root "${host[@]}" /tmp/list_lines/build/list_lines | wc -l)
# The SQLite extension the package installs, loaded by the sqlite3 shell.
extension=$(in_root dpkg -L brimvale | grep '/libbrimvale_sqlite\.so$')
from_sql=$(in_root "${host[@]}" sqlite3 :memory: ".load ${extension%.so}" \
  "CREATE VIRTUAL TABLE line USING brimvale(LINEL);" "SELECT count(*) FROM line;")
echo "lines: test ${lines:-none}, bbtool ${from_bbtool}, list_lines ${from_example}, sql ${from_sql}"
if [ "${lines:-0}" -eq 0 ] || [ "$from_bbtool" != "$lines" ] || [ "$from_example" != "$lines" ] ||
  [ "$from_sql" != "$lines" ]; then
  echo "the packaged programs and the example disagree about the demo host" >&2
  exit 1
fi

# The manual pages: found by man, and naming every option the program's --help names.
in_root man -w brimvale bbtool
for program in brimvale bbtool; do
  page=$(in_root env MANWIDTH=1000 man "$program")
  for option in $(in_root "$program" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u); do
    grep -qF -- "$option" <<<"$page" || { echo "$program(1) lacks $option" >&2; exit 1; }
  done
done
trap - EXIT
cleanup
echo "=== packages checked in $((SECONDS - start)) s"
