#!/usr/bin/env bash
# Captures on a Wayland compositor, run inside scripts/run-in-sway-session (two outputs, scales 1 and 2)
# with the program, the e2e_screen helper and the e2e_wayland_pointer client as arguments. Each output
# shows its own part of a picture in which every pixel differs; captures start by the command, the
# pointer drags through a virtual pointer, keys come from wtype, the clipboard is read with wl-paste.
set -euo pipefail

quorvel=$1
screen_tool=$2
pointer_tool=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-wayland-e2e.XXXXXX")
source "$(dirname "$0")/wayland_steps.sh"
# QUORVEL_PLATFORM=portal: the same scenarios through the Screenshot portal, whose wlroots backend writes
# every picture to this one file.
through_portal=0
portal_file=/tmp/out.png
if [ "${QUORVEL_PLATFORM:-}" = portal ]; then
  through_portal=1
  if [ -e "$portal_file" ] && [ ! -O "$portal_file" ]; then
    echo "wayland capture: $portal_file belongs to another user, so the portal cannot write it here; skipped" >&2
    exit 77
  fi
fi
# The picture's part that an output shows: the left output from x 0, the right one from x 1920, both at
# their device pixels.
"$screen_tool" picture "$work/HEADLESS-1.png" 0 0 1920 1080
"$screen_tool" picture "$work/HEADLESS-2.png" 1920 0 1920 1080
swaybg -o HEADLESS-1 -i "$work/HEADLESS-1.png" -m stretch -o HEADLESS-2 -i "$work/HEADLESS-2.png" -m stretch \
  >"$work/swaybg.log" 2>&1 &
pids+=($!)
output_shows_picture() {
  grim -o "$1" "$work/shown.png" && [ "$("$screen_tool" compare "$work/shown.png" "$2" 0)" = "1920x1080 0" ]
}
wait_for "the background on HEADLESS-1" output_shows_picture HEADLESS-1 0
wait_for "the background on HEADLESS-2" output_shows_picture HEADLESS-2 1920

coproc pointer { "$pointer_tool" 2880 1080; }
pids+=($pointer_PID)

overlay_count() { window_count fullscreen; }
# Both overlays are up and have drawn: the dimmed picture covers most of every output. Until its first
# frame a window takes no pointer events; the pointer, which the frames hold, alone is not an overlay.
output_covered() {
  local got mismatches
  grim -o "$1" "$work/shown.png" && read -r got mismatches _ < <("$screen_tool" compare "$work/shown.png" "$2" 0) &&
    [ "$mismatches" -gt $(( 1920 * 1080 / 2 )) ]
}
# Headless sway may leave an output's first overlay frame unshown until something on that output changes;
# the pointer, moved onto a corner of it, is that change.
output_drawn() {
  output_covered "$1" "$2" && return
  point move "$3" "$4"
  false
}
overlays_shown() {
  [ "$(overlay_count)" = 2 ] && output_drawn HEADLESS-1 0 1900 1060 && output_drawn HEADLESS-2 1920 2870 530
}
overlays_gone() { [ "$(overlay_count)" = 0 ]; }

# The destination menu is up once the selection, which the overlay shows as the picture itself, no
# longer does so where the menu opens: a click that came before it would land on the overlay, and Qt
# closes an open menu on a press outside it. (X, Y) is a point inside both the selection and the menu,
# away from the selection's size label and the pointer. Headless sway may leave the menu's first frame
# unshown until something on the output changes: the pointer, moved to (NX, NY), is that change.
menu_shown() {
  local x=$1 y=$2 px=$1 py=$2 mismatches
  # On the right output a point covers two device pixels of the picture, from x 1920 on.
  if [ "$x" -ge 1920 ]; then px=$(( 1920 + 2 * (x - 1920) )) py=$(( 2 * y )); fi
  grim -g "$x,$y 16x8" "$work/shown.png" &&
    read -r _ mismatches _ < <("$screen_tool" compare "$work/shown.png" "$px" "$py") && [ "$mismatches" -gt 0 ] &&
    return
  point move "$3" "$(( $4 + RANDOM % 2 ))"
  false
}
# Chooses "Copy to Clipboard", the menu's first item, which opens 6 points inside the capture's top-left
# corner at (X, Y).
copy_from_menu_to() {
  local file=$1 x=$(( $2 + 6 + 40 )) y=$(( $3 + 6 + 12 ))
  read_clipboard_png "$work/before.png" || true
  wait_for "the destination menu" menu_shown $(( $2 + 100 )) $(( $3 + 60 )) "$x" "$y"
  point move "$x" "$y"
  point press
  point release
  wait_for "a new PNG on the clipboard" clipboard_holds_new_png "$file"
}

# Like expect_picture for a whole output, which shows the pointer at device pixel (X, Y) of the picture:
# headless sway draws the pointer into its frames, a screen copy's too.
expect_output_picture() {
  local image=$1 x=$2 y=$3 size=$4 px=$5 py=$6 got mismatches left top right bottom
  read -r got mismatches left top right bottom < <("$screen_tool" compare "$image" "$x" "$y")
  [ "$got" = "$size" ] || fail "$image measures $got, not $size"
  [ "$mismatches" -eq 0 ] && return
  (( x + left >= px - 8 && y + top >= py - 8 && x + right < px + 64 && y + bottom < py + 64 )) ||
    fail "$image differs from the picture at $left,$top-$right,$bottom, not only under the pointer"
}

settle_finder_offer
# The pointer stays out of the regions while they are captured, for the frames hold it.
point move 1900 1060

step "a region by the command, which starts Quorvel: exactly the dragged pixels at scale 1"
"$quorvel" --capture region >>"$work/quorvel.log" 2>&1 &
app_pid=$!
pids+=($app_pid)
wait_for "the overlay on both outputs" overlays_shown
drag 101 203 437 389
copy_from_menu_to "$work/left.png" 101 203
if [ "$through_portal" = 1 ]; then
  # The portal's one picture of the layout is at the largest scale: the compositor scaled this output's
  # part up, so the region has twice the pixels, and not the picture's own.
  read -r size _ < <("$screen_tool" compare "$work/left.png" 0 0)
  [ "$size" = 672x372 ] || fail "the region through the portal measures $size, not 672x372"
else
  expect_picture "$work/left.png" 101 203 336x186
fi

step "a region on the scale-2 output by the command handed to the running Quorvel: twice the pixels"
hand_over --capture region
wait_for "the overlay on both outputs" overlays_shown
drag $(( 1920 + 100 )) 50 $(( 1920 + 400 )) 250
copy_from_menu_to "$work/right.png" $(( 1920 + 100 )) 50
# The right output shows the picture from x 1920 on, at two device pixels per point.
expect_picture "$work/right.png" $(( 1920 + 200 )) 100 600x400

step "the display under the pointer: found by the overlays, with the menu at the pointer as a pop-up"
# A Wayland client learns where the pointer is only over its own windows: the overlays on both outputs
# find it where the last click, on the menu, left it (2066,68: 146,68 of the right output's 960x540
# points). The menu's first item opens at the pointer; the nudges that show its first frame stay there.
read_clipboard_png "$work/before.png" || true
hand_over --capture screen
wait_for "the destination menu" menu_shown 2166 128 2066 68
[ "$(window_count all)" = 2 ] || fail "the destination menu is a window of its own, not a pop-up"
point move 2106 80
point press
point release
wait_for "a new PNG on the clipboard" clipboard_holds_new_png "$work/screen.png"
expect_output_picture "$work/screen.png" 1920 0 1920x1080 $(( 1920 + 2 * 146 )) $(( 2 * 68 ))

step "a delayed capture: the countdown beside the pointer is no window of its own, and not in the picture"
# On the right output, whose picture the portal too hands over pixel for pixel, with the pointer at
# (2300,200): 380,200 of its points, 2680,400 in the picture's device pixels.
# mismatches_at X Y: how many device pixels of the 8x8 points from (X, Y) on the right output differ from
# the picture.
mismatches_at() {
  grim -s 2 -g "$1,$2 8x8" "$work/shown.png" &&
    read -r _ mismatches _ < <("$screen_tool" compare "$work/shown.png" $(( 1920 + 2 * ($1 - 1920) )) $(( 2 * $2 )))
}
# The countdown's face covers the 56x56 points below and right of the pointer, 24 points away from it. A
# window would be tiled or floated by sway, and take the focus from the program the user works in.
countdown_shown_as_no_window() {
  local mismatches
  [ "$(window_count all)" = 0 ] && mismatches_at 2348 248 && [ "$mismatches" = 256 ]
}
# Once the overlays are up, the display under the pointer shows the picture itself away from the menu,
# and the menu opens at the pointer. The overlays hear of the pointer only when it moves (nothing of ours
# was under it when they appeared), so it moves a pixel each time, as a hand would.
taken_display_menu_shown() {
  local mismatches
  [ "$(overlay_count)" = 2 ] && mismatches_at 2800 450 && [ "$mismatches" = 0 ] && mismatches_at 2400 260 &&
    [ "$mismatches" -gt 0 ] && return
  point move 2300 $(( 200 + RANDOM % 2 ))
  false
}
point move 2300 200
read_clipboard_png "$work/before.png" || true
# Seconds enough to see it on a busy machine.
hand_over --capture screen --delay 4
wait_for "the countdown beside the pointer, as no window" countdown_shown_as_no_window
wait_for "the display under the pointer taken, with the destination menu" taken_display_menu_shown
point move 2340 212
point press
point release
wait_for "a new PNG on the clipboard" clipboard_holds_new_png "$work/delayed.png"
expect_output_picture "$work/delayed.png" 1920 0 1920x1080 $(( 1920 + 2 * 380 )) $(( 2 * 200 ))

step "Escape cancels the overlay on every output; the URL still starts a region capture"
hand_over quorvel://take-screenshot
wait_for "the overlay on both outputs" overlays_shown
# The keyboard follows the pointer to the overlay under it.
point move 960 540
wtype -s 150 -k Escape
wait_for "the overlays to go" overlays_gone
kill -0 "$app_pid" || fail "Quorvel ended"
if [ "$through_portal" = 1 ]; then
  [ ! -e "$portal_file" ] || fail "the portal's $portal_file is still there"
  [ -z "$(ls -A "$(xdg-user-dir PICTURES)")" ] || fail "the portal left files in the Pictures folder"
fi
echo "wayland capture: all scenarios passed"
