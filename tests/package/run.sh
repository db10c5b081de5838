#!/usr/bin/env bash
# Checks an installation and the Debian package made from a built tree:
#  - `cmake --install` into a temporary DESTDIR holds exactly expected_files.txt, each themed
#    icon has its folder's size, and the launcher's run path is relative to the prefix;
#  - the desktop entry and the metadata validate, and name what is installed;
#  - the installed program, from a copy of the prefix with the build folder out of reach,
#    starts in its window and draws the home (installed.test.mjs, through tests/e2e/run.sh);
#  - CPack makes the package from the same tree: same files, and its control fields.
#   tests/package/run.sh <build folder>
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
build="$(realpath "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() { echo "package: $*" >&2; exit 1; }
identifier="$(sed -n 's/^inline constexpr std::string_view kIdentifier = "\(.*\)";$/\1/p' "$root/config/app_config.hpp")"
version="$(sed -n 's/^inline constexpr std::string_view kVersion = "\(.*\)";$/\1/p' "$root/config/app_config.hpp")"
description="$(sed -n 's/^inline constexpr std::string_view kDescription = "\(.*\)";$/\1/p' "$root/config/app_config.hpp")"

# --- the installation ------------------------------------------------------------------------
stage="$work/stage"
DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
(cd "$stage" && find . ! -type d | sort) > "$work/installed.txt"
diff -u "$here/expected_files.txt" "$work/installed.txt" || fail "the installed files differ from expected_files.txt"

for icon in "$stage"/usr/share/icons/hicolor/*/apps/*.png; do
  size="$(basename "$(dirname "$(dirname "$icon")")")"
  file -b "$icon" | grep -q "^PNG image data, ${size/x/ x }," || fail "$icon is not a ${size} PNG: $(file -b "$icon")"
done

runpath() { readelf -d "$1" | sed -n 's/.*(\(RUNPATH\|RPATH\)).*\[\(.*\)\]$/\1 \2/p'; }
[ "$(runpath "$stage/usr/bin/quartela")" = 'RUNPATH $ORIGIN/../libexec/quartela' ] ||
  fail "the launcher's run path is '$(runpath "$stage/usr/bin/quartela")'"
[ -z "$(runpath "$stage/usr/libexec/quartela/libquartela_program.so")" ] || fail "the program library carries a run path"

# --- the desktop entry and the metadata ------------------------------------------------------
entry="$stage/usr/share/applications/$identifier.desktop"
metainfo="$stage/usr/share/metainfo/$identifier.metainfo.xml"
desktop-file-validate "$entry"
appstreamcli validate --no-net "$metainfo"
key() { sed -n "s/^$1=//p" "$entry"; }
[ -x "$stage/usr/bin/$(key Exec)" ] || fail "the entry's Exec '$(key Exec)' is not an installed program"
[ -f "$stage/usr/share/icons/hicolor/256x256/apps/$(key Icon).png" ] || fail "the entry's Icon '$(key Icon)' is not in the theme"
[ "$(key Comment)" = "$description" ] || fail "the entry's comment is '$(key Comment)'"
grep -q "<launchable type=\"desktop-id\">$(basename "$entry")</launchable>" "$metainfo" || fail "the metadata does not launch the entry"
grep -q "<release version=\"$version\"" "$metainfo" || fail "the metadata has no release $version"

# --- the installed program, away from the build folder ----------------------------------------
elsewhere="$work/elsewhere"
mkdir "$elsewhere" && cp -a "$stage/usr" "$elsewhere/"
if [ "$(id -u)" = 0 ] && command -v unshare >/dev/null; then
  # An empty folder mounted over the build folder, in a mount namespace of this run only.
  unshare --mount --propagation private bash -c 'mount -t tmpfs -o size=1m none "$1" && shift && exec "$@"' _ \
    "$build" "$root/tests/e2e/run.sh" "$elsewhere/usr/bin/quartela" "$here/installed.test.mjs"
else
  echo "package: not root, the build folder stays reachable (the library's path is still checked)" >&2
  "$root/tests/e2e/run.sh" "$elsewhere/usr/bin/quartela" "$here/installed.test.mjs"
fi

# --- the package made from the same tree -------------------------------------------------------
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null)
deb="$work/package/quartela_${version}_amd64.deb"
[ -f "$deb" ] || fail "no package $(basename "$deb"): $(ls "$work/package")"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $6 }' | sort > "$work/packaged.txt"
diff -u "$here/expected_files.txt" "$work/packaged.txt" || fail "the package's files differ from expected_files.txt"
field() { dpkg-deb --field "$deb" "$1"; }
for expected in "Package=quartela" "Version=$version" "Architecture=amd64" "Maintainer=Ombrix <*@*>"; do
  name="${expected%%=*}"
  # shellcheck disable=SC2053  # the expected value may be a pattern
  [[ "$(field "$name")" == ${expected#*=} ]] || fail "$name is '$(field "$name")', expected '${expected#*=}'"
done
[ "$(field Description | head -n 1)" = "$description" ] || fail "the Description is '$(field Description | head -n 1)'"
depends="$(field Depends)"
for library in libwebkit2gtk-4.1-0 libboost-json1.81.0 libsqlite3-0 libc6; do
  [[ ", $depends," == *", $library "* || ", $depends," == *", $library,"* ]] || fail "Depends lacks $library: $depends"
done
# No maintainer script: a removed package leaves no trace in dpkg's records (a postrm would keep it
# listed as "rc" until purged).
scripts="$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | grep -E '(^|/)(pre|post)(inst|rm)$' || true)"
[ -z "$scripts" ] || fail "the package carries maintainer scripts: $scripts"
echo "package: installation, entry, metadata, installed start and control fields checked"
