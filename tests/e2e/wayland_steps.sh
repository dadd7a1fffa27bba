# Sourced by the end-to-end scripts for Wayland desktops, with `quorvel`, `screen_tool` and `work` set:
# what they start is stopped at the end (the process ids in `pids`), the program's output is shown on a
# failure, and the steps every desktop shares. The script starts its pointer as the coprocess `pointer`,
# a client that takes one command a line (move X Y | press | release) and answers "ok" once the
# compositor has taken it.
source "$(dirname "${BASH_SOURCE[0]}")/steps.sh"

pids=()
finish() {
  local status=$? pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [ "$status" -ne 0 ] && [ -s "$work/quorvel.log" ]; then
    echo "--- quorvel's output:" >&2
    # Without the Wayland protocol lines that a script may have asked for.
    grep -v '^\[ *[0-9.]*\] ' "$work/quorvel.log" >&2 || true
  fi
  rm -rf "$work"
}
trap finish EXIT

point() {
  local answer
  echo "$*" >&"${pointer[1]}"
  read -r answer <&"${pointer[0]}" && [ "$answer" = ok ] || fail "the pointer did not take \"$*\""
}

click_at() {
  point move "$1" "$2"
  point press
  point release
}

# A drag with the left button from (X1, Y1) to (X2, Y2).
drag() {
  point move "$1" "$2"
  point press
  point move "$(( ($1 + $3) / 2 ))" "$(( ($2 + $4) / 2 ))"
  point move "$3" "$4"
  point release
}

# The clipboard's PNG into FILE. An owner that never answers, or KWin, which tells nothing of an empty
# clipboard, would hold wl-paste for good; a read cut short is a read to try again.
read_clipboard_png() { timeout 5 wl-paste --no-newline --type image/png >"$1" 2>/dev/null; }

# The clipboard holds a PNG, written to FILE, other than the one saved in $work/before.png.
clipboard_holds_new_png() {
  read_clipboard_png "$1" && [ -s "$1" ] && ! cmp -s "$1" "$work/before.png"
}

# A later start hands its arguments to the running Quorvel and ends; one that became a second tray
# application instead would never end.
hand_over() {
  timeout 60 "$quorvel" "$@" >>"$work/quorvel.log" 2>&1 || fail "quorvel $* was not handed over"
}

# On sway: the program's windows shown now: full-screen ones only, or all (pop-ups are none of them).
window_count() {
  swaymsg -t get_tree -r | python3 -c '
import json, sys
def nodes(node):
    yield node
    for child in node.get("nodes", []) + node.get("floating_nodes", []):
        yield from nodes(child)
print(sum(1 for n in nodes(json.load(sys.stdin))
          if n.get("pid") == int(sys.argv[1]) and n.get("visible")
          and (n.get("fullscreen_mode") or sys.argv[2] == "all")))' "$app_pid" "$1"
}

# For scripts whose `shown` tells what the program shows ("overlays N menus N windows N", and with
# window-titles the windows' titles): whether it shows WHAT, and whether it shows the Date Shift window and
# nothing else.
shows() { [ "$(shown)" = "$1" ]; }
date_shift_window_alone() { shows "overlays 0 menus 0 windows 1" && [ "$(shown window-titles)" = "Quorvel — Date Shift" ]; }

# Fails unless the menu whose box on the screen is BOX ("X Y WIDTH HEIGHT") opened beside the pointer at
# (X, Y): over the pointer's column, from it on or, flipped at the screen's edge, up to it; its top at
# most a panel's height below the pointer (the compositor keeps menus off its panels), or, flipped, its
# bottom at the pointer.
expect_menu_beside_pointer() {
  local x y width height
  read -r x y width height <<<"$1"
  (( x <= $2 && $2 <= x + width && $3 >= y - 40 && $3 <= y + height )) ||
    fail "the menu at $x,$y ${width}x$height opened away from the pointer at $2,$3"
}

# The program's icons where its package installs them, so that its status item names its icon.
install_program_icon() {
  local icons=$XDG_DATA_HOME/icons/hicolor data
  data="$(dirname "${BASH_SOURCE[0]}")/../../data/icons"
  mkdir -p "$icons/scalable/apps" "$icons/symbolic/apps"
  cp "$data/quorvel.svg" "$icons/scalable/apps/"
  cp "$data/quorvel-symbolic.svg" "$icons/symbolic/apps/"
}

# Settings of a user who has seen the offer of the file manager's menu.
settle_finder_offer() {
  mkdir -p "$XDG_CONFIG_HOME/Quorvel"
  printf '[General]\ndidOfferFinderRightClickMenu=true\n' >"$XDG_CONFIG_HOME/Quorvel/Quorvel.conf"
}
