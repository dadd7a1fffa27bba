# Sourced by the end-to-end scripts for KWin (scripts/run-in-kwin-session), after wayland_steps.sh, with
# `quorvel`, `screen_tool`, `input_tool`, `tray_host` (where a script uses the tray) and `work` set. Spectacle, KWin's own screenshot tool, tells what
# the output shows, without the pointer; the pointer and keys come through KWin's fake input.
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/lib/kwin-trust.sh"

command -v spectacle >/dev/null 2>&1 || skip "kwin: Spectacle is not installed"

# What the output shows.
shoot() { spectacle --background --nonotify --fullscreen --output "$work/shown.png" >/dev/null 2>&1; }
screen_shows_picture() { shoot && [ "$("$screen_tool" compare "$work/shown.png" 0 0)" = "1920x1080 0" ]; }
# The overlay is up and has drawn: the dimmed picture covers most of the output.
overlay_shown() {
  local mismatches
  shoot && read -r _ mismatches _ < <("$screen_tool" compare "$work/shown.png" 0 0) &&
    [ "$mismatches" -gt $(( 1920 * 1080 / 2 )) ]
}

# Starts the input client as the coprocess `pointer`. KWin grants it fake input through a launcher entry
# of the tests' own, which it reads once it finds its cache of entries out of date, perhaps after the
# client's first try: a client that got none ends at once, and is started again.
start_input() {
  kwin_trust "$input_tool" X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input
  wait_for "KWin to grant the tests fake input" input_granted
  pids+=($pointer_PID)
}
input_granted() {
  local answer client
  coproc pointer { "$input_tool" 2>>"$work/input.log"; }
  client=$pointer_PID
  echo sync >&"${pointer[1]:-}" && read -r answer <&"${pointer[0]:-}" && [ "$answer" = ok ] && return
  wait "$client"
  false
}

# Shows a full-screen picture in which every pixel differs, and starts the input client.
show_picture_and_start_input() {
  "$screen_tool" show >"$work/picture.log" 2>&1 &
  pids+=($!)
  wait_for "the picture on the output" screen_shows_picture
  start_input
}

# The tests' tray host, which writes the status items that register to $work/items. It comes first: Qt
# offers its status item only where one is there when the program starts.
start_tray_host() {
  "$tray_host" watch "$work/items" >"$work/tray.log" 2>&1 &
  pids+=($!)
  wait_for "the tray host" grep -qx watching "$work/tray.log"
}
