#!/usr/bin/env bash
# Starting Quorvel with --open, starting it a second time, and the rows of its tray menu by their text.
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/menu_rows.sh"
read_menu_rows

editor='^Quorvel Editor'
date_shift='Date Shift$'
overlay_shown() {
  local window
  for window in $(xdotool search --onlyvisible --class quorvel 2>/dev/null); do
    [ "$(geometry_of "$window")" = "0 0 2560 1440" ] && return 0
  done
  return 1
}
nothing_grabbed() { ! "$screen_tool" wait-grab 0.3 2>/dev/null; }

# Activates the window titled like PATTERN and closes it as the window manager's Alt+F4 does.
close_window() {
  activate "$1"
  key alt+F4
  wait_for "$1 to close" no_window_named "$1"
}

# Opens the tray menu with a click and clicks its row whose text is TEXT. The rows listed are this
# opening's once the menu seen before has gone.
choose_in_tray() {
  wait_for "the last menu to close" no_menu_open
  wait_for "the tray menu" tray_menu_opens
  choose_menu_row "$1"
  wait_for "the tray menu to close" window_gone "$menu"
}

# A first start of Quorvel, without its settings, in a session whose PATH and data folders are PROGRAMS
# and DATA: they decide whether a supported file manager is installed.
settings="$XDG_CONFIG_HOME/Quorvel/Quorvel.conf"
first_start() {
  rm -f "$settings"
  PATH=$1 XDG_DATA_DIRS=$2 "$quorvel" >>"$work/quorvel.log" 2>&1 &
  app_pid=$!
  wait_for "Quorvel's tray icon" tray_icon_shown
}
offered() { grep -q '^didOfferFinderRightClickMenu=true$' "$settings" 2>/dev/null; }
mkdir -p "$work/no programs" "$work/no data" "$work/with nemo/applications"
printf '[Desktop Entry]\nType=Application\nName=Nemo\nExec=nemo %%U\n' >"$work/with nemo/applications/nemo.desktop"

step "a first start without a supported file manager: no offer and no file-manager row; the keys of the rows"
first_start "$work/no programs" "$work/no data"
# The menu opens once launch is over, and with it the offer had it been queued.
wait_for "the tray menu" tray_menu_opens
wait_for "the tray menu's rows" menu_row_shown "Date Shift…"
for title in "Enable File Manager Right-Click Menu…" "Manage File Manager Menus…"; do
  ! menu_row_shown "$title" || fail "the tray menu has \"$title\" with no file manager installed"
done
# Each capture row shows the key Quorvel grabbed for it; rows without a key that works show none.
while IFS='|' read -r title expected; do
  menu_row_shown "$title" || fail "the tray menu has no row \"$title\""
  got=$(menu_row_key "$title")
  [ "$got" = "$expected" ] || fail "the row \"$title\" shows the key \"$got\", not \"$expected\""
done <<'ROWS'
Capture Region…|Print Screen
Capture Full Screen|Ctrl+Shift+Super+3
Capture Window|Ctrl+Shift+Super+5
Capture Region in 3 Seconds|
Capture Full Screen in 3 Seconds|
Capture Window in 3 Seconds|
Quit Quorvel|
ROWS
key Escape
wait_for "the tray menu to close" window_gone "$menu"
! offered || fail "the file-manager offer was recorded as made with no file manager installed"
stop_app

step "a first start with a supported file manager offers its menus; one tray row opens them"
first_start "$work/no programs" "$work/with nemo"
activate '^Quorvel$'
key Return
wait_for "the file manager dialog" has_window_named '^File Manager Menus$'
offered || fail "the file-manager offer was not recorded"
close_window '^File Manager Menus$'
wait_for "the last menu to close" no_menu_open
wait_for "the tray menu" tray_menu_opens
wait_for "the tray menu's rows" menu_row_shown "Date Shift…"
! menu_row_shown "Manage File Manager Menus…" || fail "the tray menu has two rows for the file-manager menus"
key Escape
wait_for "the tray menu to close" window_gone "$menu"
choose_in_tray "Enable File Manager Right-Click Menu…"
wait_for "the file manager dialog" has_window_named '^File Manager Menus$'
close_window '^File Manager Menus$'
stop_app

step "--open of an image"
"$screen_tool" picture "$work/opened image.png" 300 200 240 160
start_app --open "$work/opened image.png"
activate "$editor"
has_window_named '^Quorvel Editor — opened image\.png$' || fail "the editor's title does not name the opened file"
key ctrl+alt+c
clipboard_png_to "$work/copied.png"
expect_picture "$work/copied.png" 300 200 240x160
close_window "$editor"

step "a second start without arguments"
"$quorvel" || fail "the second start ended with status $?"
wait_for "the Date Shift window" has_window_named "$date_shift"
app_running || fail "the running Quorvel ended"

step "Hide Quorvel hides the windows and leaves the tray icon; a start brings them back"
activate "$date_shift"
key ctrl+h
wait_for "the Date Shift window to hide" no_window_named "$date_shift"
wait_for "the tray menu" tray_menu_opens
key Escape
wait_for "the tray menu to close" window_gone "$menu"
"$quorvel" || fail "the third start ended with status $?"
wait_for "the Date Shift window" has_window_named "$date_shift"
close_window "$date_shift"

step "tray: Capture Region…"
choose_in_tray "Capture Region…"
wait_for "the selection overlay" overlay_shown
"$screen_tool" wait-grab 60 || fail "the overlay did not take the pointer and keyboard"
key Escape
wait_for "the overlay to go" nothing_grabbed

step "tray: Capture Full Screen"
choose_in_tray "Capture Full Screen"
wait_for_menu
key Escape
wait_for "the destination menu to close" window_gone "$menu"

step "tray: Capture Window"
choose_in_tray "Capture Window"
wait_for "the selection overlay" overlay_shown
"$screen_tool" wait-grab 60 || fail "the overlay did not take the pointer and keyboard"
key Escape
wait_for "the overlay to go" nothing_grabbed

step "tray: Open Image in Editor…"
choose_in_tray "Open Image in Editor…"
activate '^Open$'
key ctrl+a
typed "$work/opened image.png"
key Return
wait_for "the editor" has_window_named "$editor"
close_window "$editor"

step "tray: Date Shift…"
choose_in_tray "Date Shift…"
wait_for "the Date Shift window" has_window_named "$date_shift"
close_window "$date_shift"

step "tray: Quit Quorvel"
choose_in_tray "Quit Quorvel"
app_ended() { ! ps -o stat= -p "$app_pid" | grep -qv Z; }
wait_for "Quorvel to end" app_ended
status=0
wait "$app_pid" || status=$?
app_pid=""
[ "$status" -eq 0 ] || fail "Quit ended Quorvel with status $status"
echo "launch and tray: all scenarios passed"
