#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Every source, build and script file says its licence in its first lines.
# Usage: licence_lines_test.sh SOURCE_DIR
set -eu
cd "$1"
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  files=$(git ls-files)
else
  files=$(find . -path ./build -prune -o -type f -print | sed 's|^\./||')
fi
missing=0
for f in $files; do
  case "$f" in
    *.cpp|*.h|*.in|*.cmake|CMakeLists.txt|*/CMakeLists.txt|*.sh|*.desktop|*.xml|*.svg|*.bash-completion|scripts/*|fuzz/run|.ci/run) ;;
    *) continue ;;
  esac
  [ -f "$f" ] || continue
  if ! head -n 3 "$f" | grep -q 'SPDX-License-Identifier: GPL-3.0-or-later'; then
    echo "no SPDX licence line at the top of $f" >&2
    missing=1
  fi
done
exit "$missing"
