#!/usr/bin/env bash
# Hot keys on KDE Plasma, run inside scripts/run-in-kwin-session --portal (whose KDE portal backend hands
# the shortcuts to kglobalaccel, which KWin runs) with the program, the e2e_screen helper, the
# e2e_kwin_input client and tray_host.py as arguments. Keys are pressed as real keys through KWin's fake
# input; the tray row is read as a tray shows it, from the status item's menu on D-Bus. kglobalaccel is
# driven over D-Bus as another program and KDE's shortcut settings would drive it.
set -euo pipefail

quorvel=$1
screen_tool=$2
input_tool=$3
tray_host=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/quorvel-kwin-keys.XXXXXX")
source "$(dirname "$0")/wayland_steps.sh"
source "$(dirname "$0")/kwin_steps.sh"

# kglobalaccel METHOD ARGUMENT…: a call of its main object, in gdbus's notation.
kglobalaccel() {
  gdbus call --session --dest org.kde.kglobalaccel --object-path /kglobalaccel --method "org.kde.KGlobalAccel.$1" \
    "${@:2}"
}
# Keys as kglobalaccel takes them, Qt's key codes with its modifier bits.
print_key=$(( 0x01000009 ))
# Ctrl+Shift+Super+4 on a US layout, which KWin names by the $ that Shift+4 types.
meta_ctrl_dollar=$(( 0x10000000 | 0x04000000 | 0x24 ))
holder="['quorvel-test-holder', 'hold', 'Key Holder', 'Holds a key']"

start_tray_host
# tray_row_is TEXT: the shortcut row of the tray's menu reads TEXT (a row's "enabled<TAB>label" line).
tray_row_is() { "$tray_host" rows "$work/items" >"$work/rows" && grep -qxF "$1" "$work/rows"; }

kwin_trust_quorvel "$quorvel"
show_picture_and_start_input
settle_finder_offer
# KDE's shortcut settings, as far as the program can tell: the command it starts.
mkdir -p "$work/bin"
printf '#!/bin/sh\necho "$@" >>"%s/settings.log"\n' "$work" >"$work/bin/systemsettings"
chmod +x "$work/bin/systemsettings"
start_quorvel() {
  PATH="$work/bin:$PATH" "$quorvel" >>"$work/quorvel.log" 2>&1 &
  app_pid=$!
  pids+=($app_pid)
}

# A real Ctrl+Shift+Super+4 (Linux key codes: Super, Ctrl, Shift, 4) brings the region overlay; Escape
# takes it away.
press_region_key() {
  point keys 125 29 42 5
  wait_for "the overlay after Ctrl+Shift+Super+4" overlay_shown
  point keys 1
  wait_for "the overlay to go" screen_shows_picture
}

step "with Print held by Spectacle and Ctrl+Shift+Super+4 by another program, the row claims no key and opens KDE's shortcut settings"
spectacle_holds_print() { kglobalaccel getGlobalShortcutsByKey "$print_key" | grep -q "'org.kde.spectacle.desktop'"; }
wait_for "Spectacle's Print in kglobalaccel" spectacle_holds_print
kglobalaccel doRegister "$holder" >/dev/null
# Present (2), and the keys as given rather than any remembered (4).
kglobalaccel setShortcut "$holder" "[$meta_ctrl_dollar]" 6 >/dev/null
start_quorvel
none_active=$'enabled\tShortcuts: none active  ·  Open Shortcut Settings…'
wait_for "the row for no active key" tray_row_is "$none_active"
if grep -q "Shortcut:" "$work/rows"; then fail "the row claims a key: $(grep "Shortcut:" "$work/rows")"; fi
"$tray_host" choose "$work/items" "${none_active#*$'\t'}"
wait_for "KDE's shortcut settings" grep -qx kcm_keys "$work/settings.log"

step "the key moved to Quorvel in the settings: the row names it, Print as Spectacle's, and the key starts a capture"
kglobalaccel unregister quorvel-test-holder hold >/dev/null
component=$(kglobalaccel allMainComponents | grep -o "'[^']*Quorvel'" | head -n 1)
[ -n "$component" ] || fail "kglobalaccel has no component of Quorvel's"
# As KDE's settings do it: kglobalaccel tells the owner of the change, and the portal tells Quorvel.
kglobalaccel setForeignShortcut "[$component, 'region-capture-alt', '', '']" "[$meta_ctrl_dollar]" >/dev/null
working=$'disabled\tShortcut: Ctrl+Shift+Super+4  ·  Print Screen is taken by Spectacle'
wait_for "the row naming the working key" tray_row_is "$working"
press_region_key

step "a later start keeps the keys kglobalaccel gave"
kill "$app_pid"
wait "$app_pid" || true
: >"$work/items"
start_quorvel
wait_for "the row naming the working key" tray_row_is "$working"
press_region_key
echo "kwin hot keys: all scenarios passed"
