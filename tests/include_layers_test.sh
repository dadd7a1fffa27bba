#!/usr/bin/env bash
# The layer check: quiet on the program's own sources, and on a small tree it names each include that
# runs up a layer, across to a sibling or into the window part of its own folder, and nothing else.
set -euo pipefail
check=$1/scripts/check-include-layers
"$check" "$1/src"

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
mkdir -p "$tree"/{ui,capture,editor/window,app}
printf '#include "platform/x.h"\n#include "app/a.h"\n' >"$tree/ui/up.cpp"
printf '#include "ui/hud.h"\n#include "editor/canvas_view.h"\n' >"$tree/capture/across.cpp"
printf '#include "editor/window/w.h"\n#include "beside.h"\n' >"$tree/editor/engine.cpp"
printf '#include "editor/window/w.h"\n#include "capture/c.h"\n' >"$tree/app/top.cpp"
if found=$("$check" "$tree" 2>&1); then
  echo "the check passed a tree with faults" >&2
  exit 1
fi
expected="capture/across.cpp includes editor/canvas_view.h, from a sibling on its own layer
editor/engine.cpp includes editor/window/w.h, from the part of editor/ above it
ui/up.cpp includes app/a.h, from a layer above it"
[ "$found" = "$expected" ] || { printf 'expected:\n%s\ngot:\n%s\n' "$expected" "$found" >&2; exit 1; }
