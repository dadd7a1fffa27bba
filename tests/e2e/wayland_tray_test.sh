#!/usr/bin/env bash
# The status item on sway, run inside scripts/run-in-sway-session --tray with the program, the e2e_screen
# helper and the e2e_wayland_pointer client as arguments: swaybar shows the icon, and a click on it opens
# the tray menu as a pop-up at the pointer, not as a window of its own; its rows are chosen by their text.
set -euo pipefail

quorvel=$1
screen_tool=$2
pointer_tool=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-wayland-tray.XXXXXX")
source "$(dirname "$0")/wayland_steps.sh"
source "$(dirname "$0")/menu_rows.sh"
read_menu_rows

coproc pointer { "$pointer_tool" 2880 1080; }
pids+=($pointer_PID)

# Sets `icon` to "X Y", the middle of the rightmost thing swaybar shows on HEADLESS-1's bar, the top 20
# rows of its black strip: where the tray puts the one status item there is.
tray_icon_shown() {
  icon=$(grim -t ppm -o HEADLESS-1 - | python3 -c '
import sys
data = sys.stdin.buffer.read()
fields = data.split(maxsplit=4)
width, height, pixels = int(fields[1]), int(fields[2]), fields[4]
lit = [(x, y) for y in range(20) for x in range(width // 2, width)
       if any(pixels[3 * (y * width + x) + c] > 60 for c in range(3))]
if lit:
    right = max(x for x, _ in lit)
    near = [(x, y) for x, y in lit if x > right - 24]
    xs, ys = [x for x, _ in near], [y for _, y in near]
    print((min(xs) + max(xs)) // 2, (min(ys) + max(ys)) // 2)')
  [ -n "$icon" ]
}
# The tray menu is open when its rows are listed and sway shows no window of ours but the full-screen
# ones that carry it. Those hear of the pointer when it enters them, which sway may leave until it
# moves: it moves a pixel each time, as a hand would.
tray_menu_shown_as_popup() {
  menu_row_shown "Date Shift…" && [ "$(window_count all)" = "$(window_count fullscreen)" ] && return
  read -r x y <<<"$icon"
  point move "$x" "$(( y + RANDOM % 2 ))"
  false
}
# The row whose text is TEXT opened beside the point (X, Y), the pointer's place when the menu opened.
expect_row_beside() {
  local x y width height
  menu_row_shown "$1" || fail "the menu has no row \"$1\""
  read -r x y width height <<<"$row"
  (( x <= $2 + 8 && x + width >= $2 - 8 - 400 && y >= 0 && y + height <= 1080 )) ||
    fail "the row \"$1\" at $x,$y ${width}x$height is not beside the pointer at $2,$3"
}
click_icon() {
  read -r x y <<<"$icon"
  point move "$x" "$y"
  point press "$@"
  point release "$@"
}
# swaybar now and then lets a click on its tray go by, as a person sees who then clicks again: once a
# second has passed without a window of ours, the icon is clicked again.
clicks_waited=0
icon_click_answered() {
  [ "$(window_count all)" -gt "$1" ] && return
  clicks_waited=$(( clicks_waited + 1 ))
  if [ "$(( clicks_waited % 10 ))" = 0 ]; then click_icon "${@:2}"; fi
  false
}
# Clicks the icon, with the left button or the one named, until the windows that carry the menu come.
open_tray_menu() {
  local windows_before
  windows_before=$(window_count all)
  click_icon "$@"
  wait_for "Quorvel to answer a click on its icon" icon_click_answered "$windows_before" "$@"
  wait_for "the tray menu as a pop-up" tray_menu_shown_as_popup
}

settle_finder_offer
"$quorvel" >>"$work/quorvel.log" 2>&1 &
app_pid=$!
pids+=($app_pid)

step "the icon in swaybar, and its menu on a left click: a pop-up at the pointer"
wait_for "Quorvel's icon in swaybar" tray_icon_shown
open_tray_menu
read -r x y <<<"$icon"
expect_row_beside "Capture Region…" "$x" "$y"
choose_menu_row "Date Shift…"
wait_for "the tray menu to close" no_menu_open
wait_for "the Date Shift window" [ "$(window_count all)" = 1 ]
[ "$(window_count fullscreen)" = 0 ] || fail "the windows that carried the menu stayed"

step "a right click opens the same menu; Escape closes it and what carried it"
open_tray_menu right
wtype -s 150 -k Escape
wait_for "the tray menu to close" no_menu_open
wait_for "the windows that carried the menu to go" [ "$(window_count all)" = 1 ]

step "a row that starts a capture: the overlay comes once the menu and what carried it are gone"
open_tray_menu
choose_menu_row "Capture Region…"
overlays_up() { [ "$(window_count fullscreen)" = 2 ]; }
wait_for "the selection overlays" overlays_up
point move 400 400
wtype -s 150 -k Escape
wait_for "the overlays to go" [ "$(window_count fullscreen)" = 0 ]
kill -0 "$app_pid" || fail "Quorvel ended"
echo "wayland tray: all scenarios passed"
