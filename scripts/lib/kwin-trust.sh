# Sourced where programs run in the KWin test session (scripts/run-in-kwin-session) need an interface
# KWin grants only to programs it trusts: one whose desktop entry lists the interface and starts that very
# executable by its full path. The entries go into the user's own applications folder, which KWin reads
# when it is asked.

# kwin_trust EXECUTABLE LINE…: an entry of the tests' own for EXECUTABLE with the given lines, such as
# X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input.
kwin_trust() {
  local executable=$1 name
  shift
  name=$(basename "$executable")
  mkdir -p "$XDG_DATA_HOME/applications"
  {
    printf '[Desktop Entry]\nType=Application\nName=%s\nExec=%s\nNoDisplay=true\n' "$name" "$executable"
    printf '%s\n' "$@"
  } >"$XDG_DATA_HOME/applications/quorvel-test-$name.desktop"
}

# kwin_trust_quorvel PROGRAM: Quorvel's own launcher entry, as installed, naming PROGRAM.
kwin_trust_quorvel() {
  mkdir -p "$XDG_DATA_HOME/applications"
  sed "s|^Exec=quorvel |Exec=$1 |" "$(dirname "${BASH_SOURCE[0]}")/../../data/quorvel.desktop" \
    >"$XDG_DATA_HOME/applications/quorvel.desktop"
}
