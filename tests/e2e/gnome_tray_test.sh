#!/usr/bin/env bash
# The status item on GNOME Shell under Wayland, run inside scripts/run-in-gnome-session --portal --tray
# (the AppIndicator extension shows it in the top bar; PipeWire is there for the remote-desktop input)
# with the program, gnome_remote_input.py and the e2e_status_icon checker as arguments. The extension
# draws a menu of its own from the item's dbusmenu on a click, and leaves a double click to the program
# through the item's Activate. What the shell draws is read from the tests' panel probe
# (gnome_panel.py); what the program shows as gnome_steps.sh has it.
set -euo pipefail

quorvel=$1
input_tool=$2
icon_tool=$3
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-gnome-tray.XXXXXX")
source "$(dirname "$0")/wayland_steps.sh"
source "$(dirname "$0")/gnome_steps.sh"

start_input

# The longest double click GNOME's settings offer: on a busy machine the shell may take in a double
# click's events more than the usual 400 ms apart.
gsettings set org.gnome.desktop.peripherals.mouse double-click 1000

panel() { "$(dirname "$0")/gnome_panel.py" "$@"; }
# The extension's menu is open and lists the row TEXT; `row` is then set to its "X Y WIDTH HEIGHT".
panel_menu_row_shown() {
  row=$(panel rows | TEXT=$1 awk -F '\t' '$2 == ENVIRON["TEXT"] { print $1; exit }')
  [ -n "$row" ]
}
no_panel_menu_open() { ! panel rows >/dev/null; }
# COUNT clicks on the icon.
click_icon() {
  point move "$icon_x" "$icon_y"
  point click "$1"
}
# Quorvel's own menu is open as a pop-up over the full-screen window that found the pointer, beside the
# Date Shift window. That window hears of the pointer when it enters it, which GNOME Shell may leave
# until it moves: it moves a pixel each time, as a hand would.
tray_menu_shown_as_popup() {
  shows "overlays 1 menus 1 windows 1" && return
  point move "$icon_x" "$((icon_y + RANDOM % 2))"
  false
}

install_program_icon
settle_finder_offer
# A plain start would first offer GNOME keyboard shortcuts, in a window of its own.
printf 'didOfferGnomeKeyboardShortcuts=true\n' >>"$XDG_CONFIG_HOME/Quorvel/Quorvel.conf"
start_quorvel

step "the icon in the top bar, named and drawn so that it is seen on dark and light panels"
wait_for "Quorvel's icon in the top bar" panel icon
read -r item_name item_path < <(panel item)
"$icon_tool" "$item_name" "$item_path" || fail "the status item's icon is not seen on both kinds of panel"
read -r x y width height < <(panel icon)
icon_x=$((x + width / 2))
icon_y=$((y + height / 2))

step "a click on the icon: the extension's menu with Quorvel's rows; a row chosen there does its job"
click_icon 1
wait_for "the extension's menu" panel_menu_row_shown "Date Shift…"
for text in "Capture Region…" "Capture Full Screen" "Open Image in Editor…" "Quit Quorvel"; do
  panel_menu_row_shown "$text" || fail "the extension's menu has no row \"$text\": $(panel rows | cut -f 2 | paste -sd '|')"
done
panel_menu_row_shown "Date Shift…"
read -r x y width height <<<"$row"
click_at "$((x + width / 2))" "$((y + height / 2))"
wait_for "the extension's menu to close" no_panel_menu_open
wait_for "the Date Shift window" date_shift_window_alone

step "a double click: Quorvel's own menu, a pop-up at the pointer; Escape closes it and what carried it"
click_icon 2
wait_for "Quorvel's menu as a pop-up" tray_menu_shown_as_popup
no_panel_menu_open || fail "the extension's menu opened as well"
# Over the one display, whose full-screen window is at 0,0, the menu's place is its place on the screen.
expect_menu_beside_pointer "$(shown menu-place)" "$icon_x" "$icon_y"
point keys Escape
wait_for "the menu and what carried it to go" date_shift_window_alone

# Until an Activate has been answered, the extension opens its own menu on the first click of a double
# click and closes it on the second; from now on it waits to see whether a second click follows.
step "a double click once the extension knows that Quorvel answers it; a row clicked in the menu does its job"
click_icon 2
wait_for "Quorvel's menu as a pop-up" tray_menu_shown_as_popup
# "Capture Region…" is the menu's first row.
read -r x y width _ < <(shown menu-place)
click_at "$((x + width / 2))" "$((y + 12))"
wait_for "the selection overlay" shows "overlays 1 menus 0 windows 1"
point keys Escape
wait_for "the overlay to go" date_shift_window_alone
kill -0 "$app_pid" || fail "Quorvel ended"
echo "gnome tray: all scenarios passed"
