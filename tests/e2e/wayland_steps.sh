# Sourced by the end-to-end scripts for Wayland desktops, with `quorvel`, `screen_tool` and `work` set:
# what they start is stopped at the end (the process ids in `pids`), the program's output is shown on a
# failure, and the steps every desktop shares. The script starts its pointer as the coprocess `pointer`,
# a client that takes one command a line (move X Y | press | release) and answers "ok".
source "$(dirname "${BASH_SOURCE[0]}")/steps.sh"

pids=()
finish() {
  local status=$? pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [ "$status" -ne 0 ] && [ -s "$work/quorvel.log" ]; then
    echo "--- quorvel's output:" >&2
    # Without the Wayland protocol lines that a script may have asked for.
    grep -v '^\[ *[0-9.]*\] ' "$work/quorvel.log" >&2 || true
  fi
  rm -rf "$work"
}
trap finish EXIT

point() {
  local answer
  echo "$*" >&"${pointer[1]}"
  read -r answer <&"${pointer[0]}" && [ "$answer" = ok ] || fail "the pointer did not take \"$*\""
}
drag() {
  point move "$1" "$2"
  point press
  point move "$(( ($1 + $3) / 2 ))" "$(( ($2 + $4) / 2 ))"
  point move "$3" "$4"
  point release
}

clipboard_holds_new_png() {
  wl-paste --no-newline --type image/png >"$1" 2>/dev/null && [ -s "$1" ] && ! cmp -s "$1" "$work/before.png"
}

expect_picture() {
  local image=$1 x=$2 y=$3 size=$4 result
  result=$("$screen_tool" compare "$image" "$x" "$y") || fail "$image is no image"
  [ "$result" = "$size 0" ] || fail "$image: expected $size matching the picture at $x,$y; got $result"
}

# A later start hands its arguments to the running Quorvel and ends; one that became a second tray
# application instead would never end.
hand_over() {
  timeout 60 "$quorvel" "$@" >>"$work/quorvel.log" 2>&1 || fail "quorvel $* was not handed over"
}

# Settings of a user who has seen the offer of the file manager's menu.
settle_finder_offer() {
  mkdir -p "$XDG_CONFIG_HOME/Quorvel"
  printf '[General]\ndidOfferFinderRightClickMenu=true\n' >"$XDG_CONFIG_HOME/Quorvel/Quorvel.conf"
}
