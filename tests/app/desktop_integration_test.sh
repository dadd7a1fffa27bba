#!/usr/bin/env bash
# Installs the application part of a build into a scratch prefix and checks that the launcher entry is
# valid, starts the program with the opened URLs, and is registered as the handler of quorvel:// URLs.
set -euo pipefail
build_dir=$1
prefix=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT

DESTDIR= cmake -DCMAKE_INSTALL_PREFIX="$prefix" -P "$build_dir/src/app/cmake_install.cmake" >/dev/null
entry=$prefix/share/applications/quorvel.desktop
desktop-file-validate "$entry"
grep -qx 'Exec=quorvel %U' "$entry"
grep -q '^MimeType=x-scheme-handler/quorvel;.*inode/directory;' "$entry"
grep -qx 'x-scheme-handler/quorvel=quorvel.desktop;' "$prefix/share/applications/mimeinfo.cache"
test -x "$prefix/bin/quorvel"
# The file-manager actions the program installs call the quorvel-finder in its own folder.
DESTDIR= cmake -DCMAKE_INSTALL_PREFIX="$prefix" -P "$build_dir/src/finder_extension/cmake_install.cmake" >/dev/null
test -x "$prefix/bin/quorvel-finder"
test -f "$prefix/share/icons/hicolor/scalable/apps/quorvel.svg"
test -f "$prefix/share/icons/hicolor/symbolic/apps/quorvel-symbolic.svg"
