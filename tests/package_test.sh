#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The .deb as a user gets it: made by cpack from the build folder, unpacked
# into a scratch root (dpkg -x, as dpkg -i would place it), the programs run
# from there, the desktop files validated as the distribution's tools do.
#   package_test.sh BUILD_FOLDER "kestralin-cli 4.0.0 (KESTRALIN v4.00 - b000)"
set -eu
build=$1
version_line=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "package test: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
deb=$(ls "$scratch"/out/*.deb)
[ "$(dpkg-deb --field "$deb" Package)" = kestralin ] || fail "package name"

# Every dependency names a package this Debian has; the Qt libraries are among them.
depends=$(dpkg-deb --field "$deb" Depends)
for lib in libc6 libqt6core6 libqt6serialport6; do
  echo "$depends" | grep -q "$lib" || fail "Depends lacks $lib: $depends"
done
echo "$depends" | tr ',' '\n' | sed 's/(.*//; s/|.*//; s/ //g' | while read -r p; do
  [ -z "$p" ] || apt-cache show "$p" >/dev/null 2>&1 || dpkg-query -W "$p" >/dev/null 2>&1 || fail "unknown dependency $p"
done

dpkg -x "$deb" "$scratch/root"
usr="$scratch/root/usr"

# The programs run from where the package puts them.
out=$("$usr/bin/kestralin-cli" --version)
[ "$out" = "$version_line" ] || fail "--version printed '$out'"
out=$(cd "$scratch" && KESTRALIN_PORTS= "$usr/bin/kestralin-cli" --demo detect) || fail "--demo detect failed: $out"
echo "$out" | grep -q '^COM3 -> KESTRALIN ver3.40$' || fail "--demo detect printed: $out"
"$usr/bin/kestralin-sim" --version | grep -q '^kestralin-sim ' || fail "kestralin-sim --version"

# Manual pages render without a warning.
for page in kestralin-cli kestralin-sim; do
  [ -f "$usr/share/man/man1/$page.1.gz" ] || fail "no manual page for $page"
done
for page in "$usr"/share/man/man1/*.1.gz; do
  warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man -l $page: $warnings"
done

[ -f "$usr/share/doc/kestralin/copyright" ] || fail "no copyright file"
[ -f "$usr/share/doc/kestralin/README.md" ] || fail "no README"
# Every document and picture the README links to is installed beside it.
for link in $(grep -o -E '\]\((docs/[^)]+)\)' "$usr/share/doc/kestralin/README.md" | sed -E 's/^\]\((.*)\)$/\1/'); do
  [ -f "$usr/share/doc/kestralin/$link" ] || fail "the installed README links to $link, which is not installed"
done
# bash completion offers the commands as the installed program lists them.
completion="$usr/share/bash-completion/completions/kestralin-cli"
[ -f "$completion" ] || fail "no bash completion"
out=$(PATH="$usr/bin:$PATH" bash -c '. "$1"; COMP_WORDS=(kestralin-cli s); COMP_CWORD=1; _kestralin_cli; echo "${COMPREPLY[*]}"' _ "$completion")
[ "$out" = "send show" ] || fail "completion of 'kestralin-cli s' gave '$out'"
out=$(PATH="$usr/bin:$PATH" bash -c '. "$1"; COMP_WORDS=(kestralin-cli ports --a); COMP_CWORD=2; _kestralin_cli; echo "${COMPREPLY[*]}"' _ "$completion")
[ "$out" = "--all" ] || fail "completion of 'kestralin-cli ports --a' gave '$out'"
# Global options with a value (--demo-fleet N, --trace FILE) before the
# command, and fleet's actions.
out=$(PATH="$usr/bin:$PATH" bash -c '. "$1"; COMP_WORDS=(kestralin-cli --demo-fleet 3 --trace t.txt fleet --j); COMP_CWORD=6; _kestralin_cli; echo "${COMPREPLY[*]}"' _ "$completion")
[ "$out" = "--json" ] || fail "completion of 'kestralin-cli --demo-fleet 3 --trace t.txt fleet --j' gave '$out'"
out=$(PATH="$usr/bin:$PATH" bash -c '. "$1"; COMP_WORDS=(kestralin-cli fleet --log-dir logs r); COMP_CWORD=4; _kestralin_cli; echo "${COMPREPLY[*]}"' _ "$completion")
[ "$out" = "receive" ] || fail "completion of 'kestralin-cli fleet --log-dir logs r' gave '$out'"

# The desktop program's integration, when it was built.
if [ -x "$usr/bin/kestralin" ]; then
  for size in 16 22 24 32 48 64 128 256; do
    [ -f "$usr/share/icons/hicolor/${size}x$size/apps/kestralin.png" ] || fail "no $size pixel icon"
  done
  [ -f "$usr/share/icons/hicolor/scalable/apps/kestralin.svg" ] || fail "no SVG icon"
  desktop-file-validate "$usr/share/applications/org.kestralin.Kestralin.desktop" || fail "desktop-file-validate"
  grep -q '^MimeType=application/x-kestralin-profile;$' "$usr/share/applications/org.kestralin.Kestralin.desktop" || fail "the .desktop file does not open profiles"
  appstreamcli validate --no-net "$usr/share/metainfo/org.kestralin.Kestralin.metainfo.xml" >"$scratch/as.log" 2>&1 || { cat "$scratch/as.log" >&2; fail "appstreamcli validate"; }
  # The file type as the desktop's database builds it.
  update-mime-database "$usr/share/mime" 2>"$scratch/mime.log" || { cat "$scratch/mime.log" >&2; fail "update-mime-database"; }
  grep -q 'application/x-kestralin-profile:\*\.pro' "$usr/share/mime/globs2" || fail "*.pro is not application/x-kestralin-profile"
fi
echo "package test: $(basename "$deb") passed"
