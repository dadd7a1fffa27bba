# Sourced by the end-to-end scripts, which run inside scripts/run-in-x11-session --tray with the
# program and the e2e_screen helper as their two arguments. Drives Quorvel as a person would: keys and
# the pointer through xdotool, the clipboard through xclip.
set -euo pipefail

quorvel=$1
screen_tool=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-e2e.XXXXXX")
app_pid=""
pids=() # processes a test starts beside the program, stopped after it

source "$(dirname "${BASH_SOURCE[0]}")/steps.sh"

stop_app() {
  if [ -n "$app_pid" ]; then
    kill "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
    app_pid=""
  fi
}

finish() {
  local status=$? pid
  stop_app
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [ "$status" -ne 0 ] && [ -s "$work/quorvel.log" ]; then
    echo "--- quorvel's output:" >&2
    cat "$work/quorvel.log" >&2
  fi
  rm -rf "$work"
}
trap finish EXIT

# The first visible window whose title matches the regular expression. A search fails when a window
# goes while it runs (a toast fading, say), so an empty answer is asked again.
window_named() {
  local tries window
  for tries in 1 2 3; do
    window=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -n 1)
    [ -n "$window" ] && break
    sleep 0.1
  done
  echo "$window"
}
has_window_named() { [ -n "$(window_named "$1")" ]; }
no_window_named() { [ -z "$(window_named "$1")" ]; }
# Waits for the window titled like the regular expression and gives it the keyboard.
activate() {
  wait_for "the window \"$1\"" has_window_named "$1"
  timeout 60 xdotool windowactivate --sync "$(window_named "$1")" >/dev/null ||
    fail "the window \"$1\" did not become active"
}

# A pop-up menu of the program is on screen and holds the pointer and keyboard. Menus are the only
# windows of ours that bypass the window manager without saying so through the toolkit's own hint
# (the overlay, the toast and the tray icon do).
shown_menu() {
  local window
  for window in $(xdotool search --onlyvisible --class quorvel 2>/dev/null); do
    if xprop -id "$window" _NET_WM_WINDOW_TYPE 2>/dev/null | grep -q '= _NET_WM_WINDOW_TYPE_NORMAL$' &&
      xwininfo -id "$window" 2>/dev/null | grep -q 'Override Redirect State: yes' &&
      "$screen_tool" wait-grab 1 2>/dev/null; then
      echo "$window"
      return
    fi
  done
}
# Sets `menu` to the menu's window.
popup_menu_shown() {
  menu=$(shown_menu)
  [ -n "$menu" ]
}
window_gone() { ! xwininfo -id "$1" 2>/dev/null | grep -q IsViewable; }
wait_for_menu() { wait_for "a menu of Quorvel" popup_menu_shown; }

key() { xdotool key --clearmodifiers "$@"; }
typed() { xdotool type --delay 20 -- "$1"; }
click_at() { xdotool mousemove --sync "$1" "$2" click 1; }
drag() { xdotool mousemove "$1" "$2" mousedown 1 mousemove "$(( ($1 + $3) / 2 ))" "$(( ($2 + $4) / 2 ))" \
  mousemove "$3" "$4" mouseup 1; }

# Quorvel as the tray application. The file-manager offer of the first launch is taken as answered.
start_app() {
  mkdir -p "$XDG_CONFIG_HOME/Quorvel"
  printf '[General]\ndidOfferFinderRightClickMenu=true\n' >"$XDG_CONFIG_HOME/Quorvel/Quorvel.conf"
  "$quorvel" "$@" >>"$work/quorvel.log" 2>&1 &
  app_pid=$!
  wait_for "Quorvel's tray icon" tray_icon_shown
  # The icon shows before the program's event loop runs; the loop runs once the icon's menu opens.
  wait_for "the tray menu" tray_menu_opens
  key Escape
  wait_for "the tray menu to close" window_gone "$menu"
}

# A click that went unanswered, or was taken by a menu that was just closing, is made again.
tray_menu_opens() {
  popup_menu_shown && return
  click_tray_icon 1
  local tries
  for tries in $(seq 30); do
    popup_menu_shown && return
    sleep 0.1
  done
  return 1
}

app_running() { kill -0 "$app_pid" 2>/dev/null; }

# Our icon's window lies inside the tray host's panel once embedded. Sets `panel` to that panel.
tray_icon_shown() {
  panel=$(xdotool search --name '^panel$' 2>/dev/null | head -n 1)
  [ -n "$panel" ] && xwininfo -tree -id "$panel" 2>/dev/null | grep -q '("quorvel" "quorvel")'
}

# "X Y WIDTH HEIGHT" of a window, frame excluded.
geometry_of() {
  eval "$(xdotool getwindowgeometry --shell "$1")"
  echo "$X $Y $WIDTH $HEIGHT"
}

click_tray_icon() {
  local x y width height
  read -r x y width height < <(geometry_of "$panel")
  xdotool mousemove "$(( x + width / 2 ))" "$(( y + height / 2 ))" click "$1"
}

# A region capture by the hot key, a drag from (X1, Y1) to (X2, Y2), and its destination menu.
capture_region() {
  key ctrl+shift+super+4
  "$screen_tool" wait-grab 60 || fail "the selection overlay did not take the pointer and keyboard"
  drag "$@"
  wait_for_menu
}

desktop_files() { find "$HOME/Desktop" -maxdepth 1 -name 'Screenshot ????-??-?? at ??.??.??*.png'; }
desktop_count_above() { [ "$(desktop_files | wc -l)" -gt "$1" ]; }
newest_on_desktop() { ls -t "$HOME"/Desktop/Screenshot*.png | head -n 1; }

# A capture of the display under (X, Y) by the hot key, saved to the Desktop from its menu.
capture_display_under() {
  local before
  before=$(desktop_files | wc -l)
  xdotool mousemove "$1" "$2"
  key ctrl+shift+super+3
  wait_for_menu
  key ctrl+d
  wait_for "a screenshot on the Desktop" desktop_count_above "$before"
}

# The clipboard's PNG, once something offers one.
clipboard_png_to() {
  wait_for "a PNG on the clipboard" sh -c 'xclip -selection clipboard -t image/png -o >"$1" && [ -s "$1" ]' _ "$1"
}

# Like expect_picture for a whole display, whose picture also shows the tray host's panel.
expect_display_picture() {
  local image=$1 x=$2 y=$3 size=$4 got mismatches left top right bottom px py pw ph
  read -r got mismatches left top right bottom < <("$screen_tool" compare "$image" "$x" "$y")
  [ "$got" = "$size" ] || fail "$image measures $got, not $size"
  [ "$mismatches" -eq 0 ] && return
  read -r px py pw ph < <(geometry_of "$panel")
  (( x + left >= px && y + top >= py && x + right < px + pw && y + bottom < py + ph )) ||
    fail "$image differs from the screen at $left,$top-$right,$bottom, not only under the tray"
}

# Makes this build the desktop's handler of quorvel:// URLs through a launcher entry, as installing does.
register_url_handler() {
  mkdir -p "$XDG_DATA_HOME/applications" "$work/bin"
  printf '#!/bin/sh\nexec "%s" "$@"\n' "$quorvel" >"$work/bin/quorvel"
  chmod +x "$work/bin/quorvel"
  sed "s|^Exec=quorvel |Exec=$work/bin/quorvel |" "$(dirname "${BASH_SOURCE[0]}")/../../data/quorvel.desktop" \
    >"$XDG_DATA_HOME/applications/quorvel.desktop"
  xdg-mime default quorvel.desktop x-scheme-handler/quorvel
}

# Types an offset of DAYS, HOURS and MINUTES into the Date Shift window and applies it, confirmed.
apply_offset() {
  # Each field reached by its label's letter: Alt+D for Days, Alt+O for Hours, Alt+M for Mins.
  key alt+d ctrl+a
  typed "$1"
  key alt+o ctrl+a
  typed "$2"
  key alt+m ctrl+a
  typed "$3"
  key Return
  activate '^Apply offset$'
  key Return
  wait_for "the confirmation to close" no_window_named '^Apply offset$'
}

"$screen_tool" paint-root
