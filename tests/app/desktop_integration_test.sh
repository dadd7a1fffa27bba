#!/usr/bin/env bash
# Installs the application part of a build into a scratch prefix and checks that the launcher entries are
# valid: the launcher starts the program with the opened URLs and is registered for quorvel:// URLs
# only; the hidden editor entry opens one image in the editor and is registered for image types only;
# and the installed program finds the rest of itself.
set -euo pipefail
build_dir=$1
prefix=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT

DESTDIR= cmake -DCMAKE_INSTALL_PREFIX="$prefix" -P "$build_dir/src/app/cmake_install.cmake" >/dev/null
applications=$prefix/share/applications
launcher=$applications/quorvel.desktop
editor=$applications/quorvel-editor.desktop
desktop-file-validate "$launcher" "$editor"
# The launcher names the program by the full path it is configured to be installed at, which KWin
# matches against the running executable before it lets it take screenshots.
cached() { sed -n "s/^$1:PATH=//p" "$build_dir/CMakeCache.txt"; }
configured_bindir=$(cached CMAKE_INSTALL_PREFIX)/$(cached CMAKE_INSTALL_BINDIR)
grep -qx "Exec=$configured_bindir/quorvel %U" "$launcher"
grep -qx 'X-KDE-DBUS-Restricted-Interfaces=org.kde.KWin.ScreenShot2' "$launcher"
grep -qx 'MimeType=x-scheme-handler/quorvel;' "$launcher"
grep -qx 'Exec=quorvel --open %f' "$editor"
grep -qx 'NoDisplay=true' "$editor"
# Every type the cache gives either entry: the URL scheme to the launcher, images to the editor.
grep -qx 'x-scheme-handler/quorvel=quorvel.desktop;' "$applications/mimeinfo.cache"
for type in image/png image/jpeg image/heic image/heif image/avif; do
  grep -qx "$type=quorvel-editor.desktop;" "$applications/mimeinfo.cache"
done
if grep -v -e '^x-scheme-handler/quorvel=quorvel.desktop;$' -e '^image/[a-z0-9.+-]*=quorvel-editor.desktop;$' \
    -e '^\[MIME Cache\]$' "$applications/mimeinfo.cache"; then
  echo "desktop_integration: the entries claim more than the URL scheme and images" >&2
  exit 1
fi
test -x "$prefix/bin/quorvel"
# quorvel finds the rest of the program where it was installed: a date command's usage error comes from
# the rest.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY "$prefix/bin/quorvel" --shift-dates --days x / >/dev/null 2>&1 || status=$?
test "$status" -eq 2
# The file-manager actions the program installs call the quorvel-finder in its own folder.
DESTDIR= cmake -DCMAKE_INSTALL_PREFIX="$prefix" -P "$build_dir/src/finder_extension/cmake_install.cmake" >/dev/null
test -x "$prefix/bin/quorvel-finder"
test -f "$prefix/share/icons/hicolor/scalable/apps/quorvel.svg"
test -f "$prefix/share/icons/hicolor/symbolic/apps/quorvel-symbolic.svg"
