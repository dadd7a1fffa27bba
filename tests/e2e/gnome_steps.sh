# Sourced by the end-to-end scripts for GNOME Shell (scripts/run-in-gnome-session --portal), after
# wayland_steps.sh, with `quorvel`, `input_tool` and `work` set. Pointer and keys come from a
# remote-desktop session of Mutter's (gnome_remote_input.py), as real input. GNOME Shell tells no other
# client about windows, so what the program shows is read from its own Wayland protocol log
# (shown_surfaces.py).

# Starts the input client as the coprocess `pointer`, and waits for the keyboard it gives the seat.
start_input() {
  coproc pointer { "$input_tool"; }
  pids+=($pointer_PID)
  wait_for "a keyboard on the seat" seat_has_keyboard
}
seat_has_keyboard() { ! wl-paste --list-types 2>&1 | grep -q 'no keyboard'; }

# Quorvel started with its Wayland protocol log in quorvel.log, which a new start begins afresh.
start_quorvel() {
  WAYLAND_DEBUG=client "$quorvel" "$@" >"$work/quorvel.log" 2>&1 &
  app_pid=$!
  pids+=($app_pid)
}
shown() { "$(dirname "${BASH_SOURCE[0]}")/shown_surfaces.py" "$work/quorvel.log" "$@"; }
