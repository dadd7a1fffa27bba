#!/usr/bin/env bash
# Captures on KDE Plasma's compositor, run inside scripts/run-in-kwin-session (one 1920x1080 output at
# scale 1, no portal) with the program, the e2e_screen helper and the e2e_kwin_input client as arguments.
# A full-screen window shows a picture in which every pixel differs (kwin_steps.sh); the clipboard is read
# with wl-paste. Every picture comes from KWin's screenshot interface, which KWin grants through
# the program's launcher entry, and which leaves the pointer out: it rests over the regions while they
# are taken.
#
# With QUORVEL_KWIN_REFUSES=1 (and the session's Screenshot portal) the program has no launcher entry:
# KWin refuses it, and the portal, which KWin's portal backend serves with the pointer in the picture,
# takes the same regions, the pointer resting elsewhere.
set -euo pipefail

quorvel=$1
screen_tool=$2
input_tool=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-kwin-e2e.XXXXXX")
source "$(dirname "$0")/wayland_steps.sh"
source "$(dirname "$0")/kwin_steps.sh"

# The launcher entry as installed, naming this build's program, is what KWin grants its screenshot
# interface by.
refused=${QUORVEL_KWIN_REFUSES:-0}
[ "$refused" = 1 ] || kwin_trust_quorvel "$quorvel"
show_picture_and_start_input
# The destination menu is up once the selection, which the overlay shows as the picture itself, no longer
# does so at (X, Y), a point inside both the selection and the menu.
menu_shown() {
  local mismatches
  shoot && read -r _ mismatches _ < <("$screen_tool" compare "$work/shown.png" 0 0 "$1" "$2" 16 8) &&
    [ "$mismatches" -gt 0 ]
}
# Chooses "Copy to Clipboard", the menu's first item, which opens 6 points inside the capture's top-left
# corner at (X, Y).
copy_from_menu_to() {
  local file=$1 x=$(( $2 + 6 + 40 )) y=$(( $3 + 6 + 12 ))
  read_clipboard_png "$work/before.png" || true
  wait_for "the destination menu" menu_shown $(( $2 + 100 )) $(( $3 + 60 ))
  point move "$x" "$y"
  point press
  point release
  wait_for "a new PNG on the clipboard" clipboard_holds_new_png "$file"
}

settle_finder_offer

step "a region by the command, which starts Quorvel: exactly the dragged pixels, and no pointer"
# rest X Y: the pointer rests there while the screen is taken, or out of the way through the portal.
rest() { if [ "$refused" = 1 ]; then point move 1900 1060; else point move "$@"; fi; }
rest 200 300
"$quorvel" --capture region >>"$work/quorvel.log" 2>&1 &
app_pid=$!
pids+=($app_pid)
wait_for "the overlay" overlay_shown
drag 101 203 437 389
copy_from_menu_to "$work/region.png" 101 203
expect_picture "$work/region.png" 101 203 336x186

step "a region by the command handed to the running Quorvel"
rest 900 700
hand_over --capture region
wait_for "the overlay" overlay_shown
drag 800 600 1000 760
copy_from_menu_to "$work/second.png" 800 600
expect_picture "$work/second.png" 800 600 200x160

step "Escape cancels the overlay"
hand_over --capture region
wait_for "the overlay" overlay_shown
# Escape, by its Linux key code.
point keys 1
wait_for "the overlay to go" screen_shows_picture
kill -0 "$app_pid" || fail "Quorvel ended"
if grep -q "Screenshot portal takes them" "$work/quorvel.log"; then through_portal=1; else through_portal=0; fi
[ "$through_portal" = "$refused" ] || fail "KWin's refusal is $refused, but the portal took the pictures: $through_portal"
echo "kwin capture: all scenarios passed"
