#!/usr/bin/env bash
# Captures on GNOME Shell under Wayland, run inside scripts/run-in-gnome-session --portal (one virtual
# monitor of 1920x1080) with the program, the e2e_screen helper and gnome_remote_input.py as arguments.
# The desktop's background is a picture in which every pixel differs; pointer, keys and what the program
# shows as gnome_steps.sh has them; the clipboard is read with wl-paste.
set -euo pipefail

quorvel=$1
screen_tool=$2
input_tool=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-gnome-e2e.XXXXXX")
source "$(dirname "$0")/wayland_steps.sh"
source "$(dirname "$0")/gnome_steps.sh"

"$screen_tool" picture "$work/picture.png" 0 0 1920 1080
for key in picture-uri picture-uri-dark; do
  gsettings set org.gnome.desktop.background "$key" "file://$work/picture.png"
done
gsettings set org.gnome.desktop.background picture-options centered
# GNOME's own capture of the screen shows the picture everywhere but in the top bar, whose height it
# tells: the rows from the top in which the picture may differ in a capture of the whole screen.
desktop_shows_picture() {
  local got mismatches left top right bottom
  rm -f "$work/desktop.png"
  gnome-screenshot -f "$work/desktop.png" &&
    read -r got mismatches left top right bottom < <("$screen_tool" compare "$work/desktop.png" 0 0) &&
    [ "$got" = 1920x1080 ] && [ "$mismatches" -gt 0 ] && [ "$top" = 0 ] && [ "$bottom" -lt 100 ] &&
    top_bar=$((bottom + 1))
}
wait_for "the picture on the desktop" desktop_shows_picture

start_input

overlay_shown() { [ "$(shown)" = "overlays 1 menus 0 windows 0" ]; }
menu_shown() { [ "$(shown)" = "overlays 1 menus 1 windows 0" ]; }
nothing_shown() { [ "$(shown)" = "overlays 0 menus 0 windows 0" ]; }
window_shown() { [ "$(shown)" = "overlays 0 menus 0 windows 1" ]; }

# After Copy to Clipboard: menu and overlay go, the toast that says so comes and goes, and the PNG is on
# the clipboard then. (The toast is waited out, for GNOME Shell may still show it in the picture of a
# capture that starts while it is up, though Quorvel takes it off the screen first.)
expect_png_on_clipboard() {
  wait_for "the toast instead of the menu and the overlay" window_shown
  wait_for "the toast to go" nothing_shown
  wait_for "a new PNG on the clipboard" clipboard_holds_new_png "$1"
}

settle_finder_offer
point move 1800 1000

step "a region by the command, which starts Quorvel: exactly the dragged pixels, copied by Ctrl+C"
start_quorvel --capture region
wait_for "the overlay" overlay_shown
read_clipboard_png "$work/before.png" || true
drag 101 203 437 389
wait_for "the destination menu as a pop-up" menu_shown
point keys Control+c
expect_png_on_clipboard "$work/region.png"
expect_picture "$work/region.png" 101 203 336x186

step "the whole screen, handed over: the menu a pop-up at the pointer; Copy to Clipboard holds after it"
cp "$work/region.png" "$work/before.png"
# Away from where the last drag left the pointer over Quorvel's overlay, the last place it knows of.
point move 480 400
hand_over --capture screen
# The overlay learns where the pointer is when it shows up under it or when it moves over it; the menu
# may follow at once.
menu_at_pointer() {
  menu_shown && return
  point move 480 "$(( 400 + RANDOM % 2 ))"
  false
}
wait_for "the destination menu as a pop-up" menu_at_pointer
[[ "$(shown menu-place)" == "480 40"[01]" "* ]] || fail "the destination menu opened at $(shown menu-place), not at the pointer"
# Copy to Clipboard is the menu's first row.
point move 520 412
point press
point release
expect_png_on_clipboard "$work/screen.png"
read -r size mismatches _ _ _ bottom < <("$screen_tool" compare "$work/screen.png" 0 0)
[ "$size" = 1920x1080 ] || fail "the screen's capture measures $size"
[ "$mismatches" -eq 0 ] || [ "$bottom" -lt "$top_bar" ] ||
  fail "the screen's capture differs from the picture below the top bar (rows up to $bottom)"

step "Escape cancels the overlay; the URL starts a region capture"
hand_over quorvel://take-screenshot
wait_for "the overlay" overlay_shown
point keys Escape
wait_for "the overlay to go" nothing_shown
kill -0 "$app_pid" || fail "Quorvel ended"

step "a plain start offers GNOME keyboard shortcuts; added, Ctrl+Shift+Super+4 pressed starts a capture"
kill "$app_pid"
wait "$app_pid" || true
start_quorvel
wait_for "the offer of GNOME keyboard shortcuts" window_shown
# Its default button adds them.
point keys Return
wait_for "the offer to go" nothing_shown
# GNOME's settings daemon grabs a new shortcut's keys some time after it was written: pressed again
# while no capture came of it.
hot_key_starts_capture() {
  local tries
  point keys Control+Shift+Super+4
  for tries in $(seq 50); do
    overlay_shown && return 0
    sleep 0.1
  done
  return 1
}
wait_for "a capture started by Ctrl+Shift+Super+4" hot_key_starts_capture
point keys Escape
wait_for "the overlay to go" nothing_shown
echo "gnome capture: all scenarios passed"
