#!/usr/bin/env bash
# The status item on KDE Plasma's compositor, run inside scripts/run-in-kwin-session with the program, the
# e2e_kwin_input client, tray_host.py and the e2e_status_icon checker as arguments.
# tray_host.py takes the item in as Plasma's tray does, and a left click is what Plasma's tray makes of
# it: the item's Activate over D-Bus, with the pointer where the click was, placed through KWin's fake
# input. The menu must open there as a pop-up, not as a window; its rows are chosen by their text through
# the accessibility bus, and KWin itself tells which windows the program shows (kwin_windows.py).
set -euo pipefail

quorvel=$1
input_tool=$2
tray_host=$3
icon_tool=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-kwin-tray.XXXXXX")
source "$(dirname "$0")/wayland_steps.sh"
source "$(dirname "$0")/kwin_steps.sh"
source "$(dirname "$0")/menu_rows.sh"
read_menu_rows

start_tray_host
start_input
install_program_icon
settle_finder_offer
"$quorvel" >>"$work/quorvel.log" 2>&1 &
app_pid=$!
pids+=($app_pid)
wait_for "Quorvel's status item" test -s "$work/items"

shown() { "$(dirname "$0")/kwin_windows.py" "$app_pid" "$@"; }
# The tray menu shows as a pop-up of the clear full-screen window that found the pointer, and the program
# shows no other window than WINDOWS.
menu_shown_over() { menu_row_shown "Date Shift…" && shows "overlays 1 menus 1 windows $1"; }
# A left click on the icon at (X, Y), with WINDOWS open: the menu opens as a pop-up where the pointer is.
click_icon_at() {
  point move "$1" "$2"
  "$tray_host" activate "$work/items" "$1" "$2"
  wait_for "the tray menu as a pop-up" menu_shown_over "$3"
  expect_menu_beside_pointer "$(shown menu-place)" "$1" "$2"
}

step "the icon, named and drawn so that it is seen on dark and light panels"
read -r item_name item_path <"$work/items"
"$icon_tool" "$item_name" "$item_path" || fail "the status item's icon is not seen on both kinds of panel"

step "a left click: the menu a pop-up at the pointer; a row chosen by its text does its job"
click_icon_at 700 500 0
choose_menu_row "Date Shift…"
wait_for "the tray menu to close" no_menu_open
wait_for "the Date Shift window alone" date_shift_window_alone

step "Escape closes the menu and what carried it"
click_icon_at 1500 300 1
# Escape, by its Linux key code.
point keys 1
wait_for "the tray menu to close" no_menu_open
wait_for "the windows that carried the menu to go" date_shift_window_alone
kill -0 "$app_pid" || fail "Quorvel ended"
echo "kwin tray: all scenarios passed"
