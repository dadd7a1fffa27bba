# Shared by the scripts that run a command inside a private Wayland desktop session (run-in-*-session).
# Compositors refuse to run as root, so as root the command runs as the user quorvel-test, made when
# missing; programs in a folder that user cannot pass through (a clone in a folder made by mktemp -d, mode
# 0700) are reached through read-only bind mounts in a mount namespace of the session's own. The user's
# stage gets HOME, XDG_RUNTIME_DIR and the XDG user folders in a scratch folder and a private D-Bus session,
# inside which the calling script is run again with --in-session.
#
# The calling script sets, before it sources this file:
#   session_tool      its own name, for messages
#   session_desktop   the XDG_CURRENT_DESKTOP value of its desktop
#   session_vars      names of the environment variables (its options) to carry to the user's stage
# and then calls session_run "$@" with the command and its arguments. The scratch folder is in
# QUORVEL_SESSION_SCRATCH throughout.
#
# With CI=true every reason to skip is a failure (status 1), since a lost install step must not pass as a
# skip, except one outside our control: a system that gives root no mount namespace when one is needed.

session_skip() {
  if [ "${CI:-}" = true ]; then
    echo "$session_tool: $*; a failure in CI" >&2
    exit 1
  fi
  echo "$session_tool: $*; skipped" >&2
  exit 77
}

# session_on_bus NAME: whether NAME has an owner on the session bus.
session_on_bus() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'
}

# session_await_bus_names NAME…: waits for each name on the session bus, or skips with the scratch logs.
session_await_bus_names() {
  local name
  for name in "$@"; do
    for _ in $(seq 1 1200); do session_on_bus "$name" && break; sleep 0.05; done
    session_on_bus "$name" || { cat "$QUORVEL_SESSION_SCRATCH"/*.log >&2; session_skip "$name did not start here"; }
  done
}

# Processes a session script starts beside its desktop, stopped by session_stop_started in reverse order.
session_pids=()

# session_start LOG COMMAND…: runs COMMAND in the background, its output in LOG.log in the scratch folder.
session_start() {
  local log=$1
  shift
  "$@" >"$QUORVEL_SESSION_SCRATCH/$log.log" 2>&1 &
  session_pids+=($!)
}

session_stop_started() {
  local i
  for ((i = ${#session_pids[@]} - 1; i >= 0; i--)); do kill "${session_pids[i]}" 2>/dev/null || true; done
  for ((i = ${#session_pids[@]} - 1; i >= 0; i--)); do wait "${session_pids[i]}" 2>/dev/null || true; done
}

# The Screenshot portal comes in two calls around the desktop's own backends, which the caller starts
# with session_start. session_start_portal_services: PipeWire, the permission store and the document
# portal, which the backends need.
session_start_portal_services() {
  local program
  for program in pipewire /usr/libexec/xdg-permission-store /usr/libexec/xdg-document-portal \
    /usr/libexec/xdg-desktop-portal; do
    [ -x "$program" ] || command -v "$program" >/dev/null 2>&1 || session_skip "$program is not installed"
  done
  session_start pipewire pipewire
  for _ in $(seq 1 1200); do [ -S "$XDG_RUNTIME_DIR/pipewire-0" ] && break; sleep 0.05; done
  [ -S "$XDG_RUNTIME_DIR/pipewire-0" ] || session_skip "PipeWire did not start here"
  session_start permission-store /usr/libexec/xdg-permission-store --replace
  # Started here rather than by the bus, so that its file system under XDG_RUNTIME_DIR goes when it is stopped.
  session_start portal-documents /usr/libexec/xdg-document-portal --replace
}

# session_start_portal BACKEND_BUS_NAME…: the portal itself, once the services and the backends, which
# it asks at its start, are on the bus. It knows of these backends only (org.freedesktop.impl.portal.
# desktop.wlr is described by wlr.portal): other desktops' installed beside them would be started by the
# bus on its behalf, fail here, and never be stopped.
session_start_portal() {
  session_await_bus_names org.freedesktop.impl.portal.PermissionStore org.freedesktop.portal.Documents "$@"
  local backends="$QUORVEL_SESSION_SCRATCH/portals" name
  mkdir -p "$backends"
  for name in "$@"; do ln -sf "/usr/share/xdg-desktop-portal/portals/${name##*.}.portal" "$backends/"; done
  XDG_DESKTOP_PORTAL_DIR=$backends session_start portal /usr/libexec/xdg-desktop-portal --replace
  session_await_bus_names org.freedesktop.portal.Desktop
}

session_run() {
  if [ "${1:-}" = "--bound" ]; then
    # Inside the session's own mount namespace: bind each folder read-only, then run the rest.
    shift
    while [ "$1" != "--" ]; do
      mount --bind -o ro "$1" "$2"
      shift 2
    done
    shift
    exec "$@"
  fi
  if [ "${1:-}" = "--as-user" ]; then
    shift
    local program
    for program in "$@"; do
      if [ -e "$program" ] && [ ! -r "$program" ]; then session_skip "$(id -un) cannot read $program"; fi
    done
    export HOME="$QUORVEL_SESSION_SCRATCH/home" XDG_RUNTIME_DIR="$QUORVEL_SESSION_SCRATCH/runtime"
    export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
    export XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=$session_desktop
    unset DISPLAY WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS QT_QPA_PLATFORM
    exec dbus-run-session -- "$0" --in-session "$@"
  fi
  session_prepare_scratch
  if [ "$(id -u)" -ne 0 ]; then
    "$0" --as-user "$@"
    exit
  fi
  session_run_as_test_user "$@"
}

session_prepare_scratch() {
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-session.XXXXXX")
  trap 'rm -rf "$scratch"' EXIT
  mkdir -p "$scratch/home/.config" "$scratch/home/.local/share" "$scratch/home/.cache" "$scratch/runtime"
  local folder
  for folder in Desktop Documents Downloads Pictures; do mkdir -p "$scratch/home/$folder"; done
  cat >"$scratch/home/.config/user-dirs.dirs" <<'DIRS'
XDG_DESKTOP_DIR="$HOME/Desktop"
XDG_DOCUMENTS_DIR="$HOME/Documents"
XDG_DOWNLOAD_DIR="$HOME/Downloads"
XDG_PICTURES_DIR="$HOME/Pictures"
DIRS
  chmod 700 "$scratch/runtime"
  chmod 755 "$scratch"
  export QUORVEL_SESSION_SCRATCH="$scratch"
}

session_run_as_test_user() {
  local user=quorvel-test
  if ! id "$user" >/dev/null 2>&1; then
    useradd --create-home --shell /usr/sbin/nologin "$user" >/dev/null 2>&1 || session_skip "could not create the user $user"
  fi
  chown -R "$user:" "$scratch"
  user_id=$(id -u "$user")
  user_groups=" $(id -G "$user") "
  binds=()
  reach "$(realpath "$0")"
  local self=$reached arguments=() program
  for program in "$@"; do
    reach "$program"
    arguments+=("$reached")
  done
  local carried=() name
  for name in "${session_vars[@]}"; do carried+=("$name=${!name:-}"); done
  local as_user=(runuser -u "$user" -- env QUORVEL_SESSION_SCRATCH="$scratch" "${carried[@]}"
    CI="${CI:-}" PATH="$PATH" TMPDIR="$scratch" "$self" --as-user)
  if [ ${#binds[@]} -gt 0 ]; then
    if ! unshare --mount --propagation private true 2>/dev/null; then
      echo "$session_tool: $user cannot reach ${binds[0]}, and this system gives root no mount namespace" \
        "to bind it; skipped" >&2
      exit 77
    fi
    as_user=(unshare --mount --propagation private -- "$0" --bound "${binds[@]}" -- "${as_user[@]}")
  fi
  local status=0
  "${as_user[@]}" "${arguments[@]}" || status=$?
  exit "$status"
}

# passable FOLDER: whether the test user may pass through the folder by its own mode, whatever lies above.
passable() {
  local owner group mode
  read -r owner group mode < <(stat -c '%u %g %a' "$1")
  mode=$((8#$mode))
  if [ "$owner" = "$user_id" ]; then ((mode & 8#100)); return; fi
  if [[ $user_groups == *" $group "* ]]; then ((mode & 8#010)); return; fi
  ((mode & 8#001))
}

# reach PATH: sets `reached` to a path by which the test user gets to PATH. Where some folder above PATH
# is closed to the user, the folder right below the last closed one is bound under the scratch folder
# (once for every path in it).
reach() {
  reached=$1
  [ -e "$1" ] && [ "${1#/}" != "$1" ] || return 0
  local folder="" rest=${1#/} closed=""
  while [[ $rest == */* ]]; do
    folder="$folder/${rest%%/*}"
    rest=${rest#*/}
    passable "$folder" || closed=$folder
  done
  [ -n "$closed" ] || return 0
  local below=${1#"$closed"/} i target=""
  local top="$closed/${below%%/*}"
  for ((i = 0; i < ${#binds[@]}; i += 2)); do
    [ "${binds[i]}" = "$top" ] && target=${binds[i + 1]}
  done
  if [ -z "$target" ]; then
    target="$scratch/reach/$((${#binds[@]} / 2))"
    mkdir -p "$target"
    binds+=("$top" "$target")
  fi
  if [[ $below == */* ]]; then reached="$target/${below#*/}"; else reached=$target; fi
}
