#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# The .deb packages as a user gets them: made by cpack from the build folder
# (kestralin-cli, and kestralin when the desktop program was built), checked
# by lintian where it is installed, unpacked into a scratch root (dpkg -x, as
# dpkg -i would place them), the programs run from there, the desktop files
# validated as the distribution's tools do, and installed and removed again
# with dpkg in a scratch root of their own, which must be left empty.
#   package_test.sh BUILD_FOLDER "kestralin-cli 4.0.0 (KESTRALIN v4.00 - b000)"
set -eu
build=$1
version_line=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "package test: $*" >&2; exit 1; }

(cd "$build" && cpack -G DEB -B "$scratch/out" >"$scratch/cpack.log" 2>&1) || { cat "$scratch/cpack.log" >&2; fail "cpack failed"; }
cli_deb=$(ls "$scratch"/out/kestralin-cli_*.deb) || fail "no kestralin-cli package"
gui_deb=$(ls "$scratch"/out/kestralin_*.deb 2>/dev/null || true)
[ "$(dpkg-deb --field "$cli_deb" Package)" = kestralin-cli ] || fail "package name of $cli_deb"
dpkg-deb --field "$cli_deb" Description | head -1 | grep -q '^command-line ' || fail "kestralin-cli's summary: $(dpkg-deb --field "$cli_deb" Description | head -1)"
# A server installs the command line without the desktop libraries.
cli_depends=$(dpkg-deb --field "$cli_deb" Depends)
for lib in libqt6widgets6 libqt6gui6 qt6-qpa-plugins; do
  if echo "$cli_depends" | grep -q "$lib"; then fail "kestralin-cli depends on $lib: $cli_depends"; fi
done
if dpkg-deb -c "$cli_deb" | grep -q -E 'usr/bin/kestralin$|applications/|icons/'; then fail "kestralin-cli holds desktop files"; fi
if [ -n "$gui_deb" ]; then
  [ "$(dpkg-deb --field "$gui_deb" Package)" = kestralin ] || fail "package name of $gui_deb"
  dpkg-deb --field "$gui_deb" Depends | grep -q 'kestralin-cli (= ' || fail "kestralin does not depend on kestralin-cli: $(dpkg-deb --field "$gui_deb" Depends)"
  [ "$(dpkg-deb --field "$gui_deb" Version)" = "$(dpkg-deb --field "$cli_deb" Version)" ] || fail "the packages' versions differ"
  if dpkg-deb -c "$gui_deb" | grep -q -E 'usr/bin/kestralin-(cli|sim)$'; then fail "kestralin holds the command line"; fi
fi

# Each package passes lintian without an error or a warning (nor, as it
# stands, a remark); the debugging symbols' packages are CPack's own.
if command -v lintian >/dev/null 2>&1; then
  for deb in "$cli_deb" $gui_deb; do
    # lintian warns when it runs as root; that is not about the package.
    lintian --info --display-info "$deb" 2>&1 | grep -v 'running with root privileges' >"$scratch/lintian.log" || true
    [ ! -s "$scratch/lintian.log" ] || { cat "$scratch/lintian.log" >&2; fail "lintian on $(basename "$deb")"; }
  done
else
  echo "package test: lintian is not installed; the packages were not checked by it"
fi

for deb in "$cli_deb" $gui_deb; do
# Every dependency names a package this Debian has; the Qt libraries are among them.
depends=$(dpkg-deb --field "$deb" Depends)
for lib in libc6 libqt6core6; do
  echo "$depends" | grep -q "$lib" || fail "Depends lacks $lib: $depends"
done
echo "$depends" | tr ',' '\n' | sed 's/(.*//; s/|.*//; s/ //g' | while read -r p; do
  [ -z "$p" ] || [ "$p" = kestralin-cli ] || apt-cache show "$p" >/dev/null 2>&1 || dpkg-query -W "$p" >/dev/null 2>&1 || fail "unknown dependency $p"
done
dpkg -x "$deb" "$scratch/root"
done
echo "$cli_depends" | grep -q libqt6serialport6 || fail "kestralin-cli's Depends lacks libqt6serialport6: $cli_depends"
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

# The emulator's manual page shows how to start it and talk to it: that
# example works as printed (and leaves no emulator behind).
example=$(gzip -dc "$usr/share/man/man1/kestralin-sim.1.gz" | awk '/^\.nf$/ { on = 1; next } /^\.fi$/ { if (on) exit } on' | sed 's/\\-/-/g')
mkdir "$scratch/example"
out=$(cd "$scratch/example" && PATH="$usr/bin:$PATH" KESTRALIN_PORTS= timeout 60 sh -c "$example" 2>&1) || fail "the example of kestralin-sim(1) failed: $out"
echo "$out" | grep -q '^COM1 -> KESTRALIN+ ver3.39$' || fail "the example of kestralin-sim(1) printed: $out"
sleep 0.2
if pgrep -f "$usr/bin/kestralin-sim" >/dev/null 2>&1; then fail "the example of kestralin-sim(1) left the emulator running"; fi

for package in kestralin-cli ${gui_deb:+kestralin}; do
  [ -f "$usr/share/doc/$package/copyright" ] || fail "no copyright file for $package"
  head -1 "$usr/share/doc/$package/copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' || fail "$package's copyright is not machine-readable"
  grep -q '/usr/share/common-licenses/GPL-3' "$usr/share/doc/$package/copyright" || fail "$package's copyright does not name the common licence"
  zcat "$usr/share/doc/$package/changelog.gz" | head -1 | grep -q "^kestralin ($(dpkg-deb --field "$cli_deb" Version)) " || fail "$package's changelog does not start with this version"
done
[ -f "$usr/share/doc/kestralin-cli/README.md" ] || fail "no README"
# Every document and picture the README links to is installed beside it.
for link in $(grep -o -E '\]\((docs/[^)]+)\)' "$usr/share/doc/kestralin-cli/README.md" | sed -E 's/^\]\((.*)\)$/\1/'); do
  [ -f "$usr/share/doc/kestralin-cli/$link" ] || fail "the installed README links to $link, which is not installed"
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

# After an option that takes a number, a name or a map nothing is offered;
# after one that takes a file, files.
complete_bash() { PATH="$usr/bin:$PATH" bash -c '. "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); "$FUNC"; echo "${COMPREPLY[*]}"' _ "$completion" "$@"; }
for words in "kestralin-sim --count" "kestralin-sim --fault" "kestralin-sim --corrupt-write" "kestralin-cli --demo-fleet" \
             "kestralin-cli --ports" "kestralin-cli send --only" "kestralin-cli fleet --ports"; do
  func=_kestralin_cli
  case $words in kestralin-sim*) func=_kestralin_sim ;; esac
  # shellcheck disable=SC2086
  out=$(cd "$scratch" && FUNC=$func complete_bash $words "")
  [ -z "$out" ] || fail "bash completion after '$words' gave '$out'"
done
touch "$scratch/meters.pro"
out=$(cd "$scratch" && FUNC=_kestralin_sim complete_bash kestralin-sim --pro met)
[ "$out" = "meters.pro" ] || fail "bash completion of 'kestralin-sim --pro met' gave '$out'"
out=$(cd "$scratch" && FUNC=_kestralin_sim complete_bash kestralin-sim --cou)
[ "$out" = "--count" ] || fail "bash completion of 'kestralin-sim --cou' gave '$out'"

# zsh and fish read the same --help (where those shells are installed).
[ -f "$usr/share/zsh/vendor-completions/_kestralin-cli" ] || fail "no zsh completion"
[ -f "$usr/share/fish/vendor_completions.d/kestralin-cli.fish" ] || fail "no fish completion"
if command -v zsh >/dev/null 2>&1; then
  # The completion file run with zsh's completion builtins replaced by
  # functions that print what they were given.
  complete_zsh() {
    (cd "$scratch" && PATH="$usr/bin:$PATH" zsh -f -c '
      compadd() { [[ $1 == -- ]] && shift; print -r -- "$*"; }
      _files() { print -r -- "files $*"; }
      _message() { print -r -- "message"; }
      file=$1; shift
      words=("$@"); CURRENT=$#words
      source "$file"' _ "$usr/share/zsh/vendor-completions/_kestralin-cli" "$@")
  }
  out=$(complete_zsh kestralin-cli s)
  echo "$out" | grep -q -w send || fail "zsh completion of 'kestralin-cli s' gave '$out'"
  out=$(complete_zsh kestralin-cli ports --a)
  echo "$out" | grep -q -- '--all' || fail "zsh completion of 'kestralin-cli ports --a' gave '$out'"
  out=$(complete_zsh kestralin-sim --count "")
  [ "$out" = message ] || fail "zsh completion after 'kestralin-sim --count' gave '$out'"
  out=$(complete_zsh kestralin-cli send --trace "")
  [ "$out" = "files " ] || fail "zsh completion after 'kestralin-cli send --trace' gave '$out'"
  out=$(complete_zsh kestralin-cli fleet "")
  [ "$out" = "detect send receive verify" ] || fail "zsh completion of 'kestralin-cli fleet' gave '$out'"
fi
if command -v fish >/dev/null 2>&1; then
  complete_fish() { (cd "$scratch" && PATH="$usr/bin:$PATH" fish --no-config -c "source $usr/share/fish/vendor_completions.d/kestralin-cli.fish; complete -C '$1'"); }
  out=$(complete_fish "kestralin-cli s" | tr '\n' ' ')
  [ "$out" = "send show " ] || fail "fish completion of 'kestralin-cli s' gave '$out'"
  out=$(complete_fish "kestralin-cli ports --a" | tr '\n' ' ')
  [ "$out" = "--all " ] || fail "fish completion of 'kestralin-cli ports --a' gave '$out'"
  out=$(complete_fish "kestralin-sim --count " | tr '\n' ' ')
  [ -z "$out" ] || fail "fish completion after 'kestralin-sim --count' gave '$out'"
  out=$(complete_fish "kestralin-sim --pro met" | tr '\n' ' ')
  [ "$out" = "meters.pro " ] || fail "fish completion of 'kestralin-sim --pro met' gave '$out'"
fi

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
# Installed and removed by dpkg in a scratch root of its own (as "apt install"
# and "apt remove" would, without touching this machine): every file in place,
# nothing left behind.
target="$scratch/target"
mkdir -p "$target/var/lib/dpkg/info" "$target/var/lib/dpkg/updates" "$target/var/lib/dpkg/triggers"
: >"$target/var/lib/dpkg/status"
: >"$target/var/lib/dpkg/available"
dpkg_root() { dpkg --root="$target" --log=/dev/null --force-depends --force-script-chrootless --no-triggers "$@"; }
# shellcheck disable=SC2086
dpkg_root --install "$cli_deb" $gui_deb >"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log" >&2; fail "dpkg --install"; }
[ -x "$target/usr/bin/kestralin-cli" ] || fail "dpkg --install did not install kestralin-cli"
[ -z "$gui_deb" ] || [ -x "$target/usr/bin/kestralin" ] || fail "dpkg --install did not install kestralin"
"$target/usr/bin/kestralin-cli" --version >/dev/null || fail "the installed kestralin-cli does not run"
status=$(dpkg-query --admindir="$target/var/lib/dpkg" -W -f='${Package} ${Status}\n' | sort | tr '\n' ';')
expected="kestralin-cli install ok installed;"
[ -z "$gui_deb" ] || expected="kestralin install ok installed;$expected"
[ "$status" = "$expected" ] || fail "installed packages: $status"
if [ -n "$gui_deb" ]; then dpkg_root --remove kestralin >>"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log" >&2; fail "dpkg --remove kestralin"; }; fi
[ -x "$target/usr/bin/kestralin-cli" ] || fail "removing kestralin removed kestralin-cli"
dpkg_root --purge kestralin-cli >>"$scratch/dpkg.log" 2>&1 || { cat "$scratch/dpkg.log" >&2; fail "dpkg --purge kestralin-cli"; }
[ -n "$gui_deb" ] && { dpkg_root --purge kestralin >>"$scratch/dpkg.log" 2>&1 || true; }
left=$(cd "$target" && find . ! -type d ! -path './var/lib/dpkg/*' | sort)
[ -z "$left" ] || fail "left behind after removal: $left"
left=$(cd "$target" && find . -type d -empty -prune -o -type d -print | grep -v -E '^\.(/var(/lib(/dpkg(/.*)?)?)?)?$' || true)
[ -z "$left" ] || fail "folders left behind after removal: $left"

echo "package test: $(basename "$cli_deb") ${gui_deb:+and $(basename "$gui_deb") }passed"
