# Shared by the scripts that time `quorvel --capture region` in a private desktop session
# (measure-*-overlay-latency): the script runs itself again inside the session and collects the JSON lines
# it prints; inside, it starts Quorvel and times each tool with its probe.
#
# The calling script sets `latency_tool` (its name, for messages) before it sources this file; inside the
# session it sets `probe` (the probe program) and `runs`.

# latency_session SESSION_SCRIPT [SESSION OPTIONS…] -- BUILD_DIR OUTPUT.json [ARGUMENT…]: runs the calling
# script in the session with BUILD_DIR and the ARGUMENTs, and adds its results to OUTPUT.json, which the
# script's first session empties; a session that cannot run here adds nothing, and the function says so.
latency_output_begun=""
latency_session() {
  local session=() build_dir output status=0
  while [ "$1" != "--" ]; do session+=("$1"); shift; done
  build_dir=$(cd "$2" && pwd)
  output=$(realpath -m "$3")
  shift 3
  [ -n "$latency_output_begun" ] || : >"$output"
  latency_output_begun=1
  # The session may run as another user, who cannot write here: its results come back on standard output.
  QUORVEL_LATENCY_IN_SESSION=1 "${session[@]}" -- "$(realpath "$0")" "$build_dir" "$@" >"$output.session" ||
    status=$?
  grep '^{' "$output.session" >>"$output" || true
  grep -v '^{' "$output.session" || true
  rm -f "$output.session"
  if [ "$status" = 77 ]; then
    echo "$latency_tool: no session here; skipped" >&2
    return 0
  fi
  return "$status"
}

# What Quorvel logs for bench/portal_additions.py: the Screenshot portal's requests and answers, stamped
# with the monotonic clock, as `env` takes them before a command.
latency_portal_log=(QT_LOGGING_RULES=quorvel.platform.portal.debug=true
  "QT_MESSAGE_PATTERN=%{time boot} %{category}: %{message}")

# latency_measure TOOL PROBE-OPTIONS… -- COMMAND…: a warm-up run first (a first capture is slower), then
# the runs, printed as one JSON line.
latency_measure() {
  local tool=$1 options=() result
  shift
  while [ "$1" != "--" ]; do options+=("$1"); shift; done
  shift
  if "$probe" --runs 1 "${options[@]}" -- "$@" >/dev/null &&
    result=$("$probe" --runs "$runs" "${options[@]}" -- "$@"); then
    printf '{"tool": "%s", "command": "%s", %s\n' "$tool" "$*" "${result#\{}"
    return 0
  fi
  printf '{"tool": "%s", "command": "%s", "error": "could not be measured"}\n' "$tool" "$*"
  echo "$latency_tool: $tool could not be measured" >&2
  return 1
}

# latency_start_quorvel COMMAND…: Quorvel running, ready to be handed requests, its output in quorvel.log in
# the scratch folder; its process id in `quorvel_pid`. A first start offers the file-manager menu in a
# dialog; this session has seen it already.
latency_start_quorvel() {
  mkdir -p "$XDG_CONFIG_HOME/Quorvel"
  printf '[General]\ndidOfferFinderRightClickMenu=true\n' >"$XDG_CONFIG_HOME/Quorvel/Quorvel.conf"
  "$@" >"$QUORVEL_SESSION_SCRATCH/quorvel.log" 2>&1 &
  quorvel_pid=$!
  for _ in $(seq 1 200); do [ -S "$XDG_RUNTIME_DIR/quorvel.socket" ] && break; sleep 0.05; done
  [ -S "$XDG_RUNTIME_DIR/quorvel.socket" ] || { cat "$QUORVEL_SESSION_SCRATCH/quorvel.log" >&2; exit 1; }
}
