# Sourced by end-to-end scripts that choose rows of Quorvel's menus by their text, after the steps that
# define click_at X Y. The rows come from the accessibility bus, which Qt serves when asked to: the
# bus's launcher, its registry, and menu_rows.py writing the open menus' rows to a file. Call
# read_menu_rows before start_app: the program learns which events anyone listens to as it starts, and
# later only as news that may come late.

menu_rows="$work/menu rows"

read_menu_rows() {
  if [ ! -x /usr/libexec/at-spi-bus-launcher ] || [ ! -x /usr/libexec/at-spi2-registryd ] ||
    ! /usr/bin/python3 -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null; then
    skip "choosing menu rows by their text needs at-spi2-core, python3-gi and gir1.2-atspi-2.0"
  fi
  # The launcher answers Qt's question for the bus on the session bus, and starts the bus itself.
  /usr/libexec/at-spi-bus-launcher --launch-immediately 2>>"$work/a11y.log" &
  pids+=($!)
  wait_for "the accessibility bus" a11y_bus_address
  export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
  # Started here rather than on the bus's demand, so that it is ours to stop.
  AT_SPI_BUS_ADDRESS=$a11y_bus /usr/libexec/at-spi2-registryd 2>>"$work/a11y.log" &
  pids+=($!)
  wait_for "the accessibility registry" has_owner "$a11y_bus" org.a11y.atspi.Registry
  AT_SPI_BUS_ADDRESS=$a11y_bus /usr/bin/python3 "$(dirname "${BASH_SOURCE[0]}")/menu_rows.py" "$menu_rows" \
    >"$work/menu-rows.log" 2>&1 &
  pids+=($!)
  wait_for "the menu listener" grep -qx listening "$work/menu-rows.log"
}

# Whether NAME has an owner on the bus at ADDRESS; asked without starting anything that would own it.
has_owner() {
  dbus-send --bus="$1" --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$2" | grep -q 'boolean true'
}
# Sets `a11y_bus` to the accessibility bus's address once the launcher has started it.
a11y_bus_address() {
  has_owner "$DBUS_SESSION_BUS_ADDRESS" org.a11y.Bus || return
  a11y_bus=$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress |
    tr -d '[:space:]')
  [ -n "$a11y_bus" ]
}

# Sets `row` to "X Y WIDTH HEIGHT" of the open menu's enabled row whose text is TEXT.
menu_row_shown() {
  row=$(TEXT=$1 awk -F '\t' '$2 == ENVIRON["TEXT"] { print $1; exit }' "$menu_rows" 2>/dev/null)
  [ -n "$row" ]
}
no_menu_open() { [ ! -e "$menu_rows" ]; }
# The key the open menu's enabled row TEXT shows in the menu's column of keys (empty for none): Qt
# names such a row by its title, a tab and the key.
menu_row_key() { TEXT=$1 awk -F '\t' '$2 == ENVIRON["TEXT"] { print $3; exit }' "$menu_rows" 2>/dev/null; }

# Clicks the middle of the open menu's row whose text is TEXT, once the menu lists it.
choose_menu_row() {
  local x y width height
  wait_for "the menu row \"$1\"" menu_row_shown "$1"
  read -r x y width height <<<"$row"
  click_at "$(( x + width / 2 ))" "$(( y + height / 2 ))"
}
