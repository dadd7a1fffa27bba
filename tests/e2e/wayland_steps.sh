# Sourced by the end-to-end scripts on Wayland compositors, which have no input devices of their own: the
# pointer is a helper that reads commands on its standard input and answers "ok" once the compositor has
# taken each, run as the coprocess `pointer`. The scripts name the program `quorvel` and their scratch
# folder `work`.

# point COMMAND…: one command to the pointer ("move X Y", "press", "release").
point() {
  local answer
  echo "$*" >&"${pointer[1]}"
  read -r answer <&"${pointer[0]}" && [ "$answer" = ok ] || fail "the virtual pointer did not take \"$*\""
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
