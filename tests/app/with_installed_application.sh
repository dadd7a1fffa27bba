#!/usr/bin/env bash
# Runs a command with the application part of a build installed in a scratch prefix, which the XDG data
# folders name first, so that its icons and launcher entries are found as an installed package's are.
#
#   with_installed_application.sh BUILD_DIR command [arguments…]
set -euo pipefail
build_dir=$1
shift
prefix=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-install.XXXXXX")
trap 'rm -rf "$prefix"' EXIT

DESTDIR= cmake -DCMAKE_INSTALL_PREFIX="$prefix" -P "$build_dir/src/app/cmake_install.cmake" >/dev/null
status=0
XDG_DATA_DIRS="$prefix/share:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}" "$@" || status=$?
exit "$status"
