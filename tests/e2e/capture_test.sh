#!/usr/bin/env bash
# Captures by hot key: a dragged region to each destination, and the display under the pointer.
source "$(dirname "$0")/session.sh"

start_app

step "region to the clipboard: exactly the dragged pixels, no more, no fewer"
capture_region 101 203 437 389
key ctrl+c
clipboard_png_to "$work/copied.png"
expect_picture "$work/copied.png" 101 203 336x186

step "the Print Screen key starts a region capture as well"
key Print
"$screen_tool" wait-grab 60 || fail "Print did not bring up the selection overlay"
drag 300 300 420 380
wait_for_menu
key ctrl+c
clipboard_png_to "$work/printed.png"
expect_picture "$work/printed.png" 300 300 120x80

step "display under the pointer to the Desktop"
capture_display_under 1300 700
expect_display_picture "$(newest_on_desktop)" 0 0 2560x1440

step "a capture in 2 seconds by the command: the countdown beside the pointer is not in the picture"
before=$(desktop_files | wc -l)
xdotool mousemove 1300 700
"$quorvel" --capture screen --delay 2 || fail "the running Quorvel did not take the delayed capture"
wait_for "the countdown" has_window_named '^Quorvel Countdown$'
wait_for_menu
no_window_named '^Quorvel Countdown$' || fail "the countdown is still on the screen with the destination menu"
key ctrl+d
wait_for "a screenshot on the Desktop" desktop_count_above "$before"
expect_display_picture "$(newest_on_desktop)" 0 0 2560x1440

step "a mistaken delay is named and nothing is captured"
if "$quorvel" --capture screen --delay 0 2>"$work/delay-error.txt"; then fail "--delay 0 was accepted"; fi
grep -q 'delay takes a whole number of seconds' "$work/delay-error.txt" || fail "no message for --delay 0"

step "the smallest region there is to the Desktop, named after the time it was taken"
before=$(desktop_files | wc -l)
capture_region 640 480 643 483
key ctrl+d
wait_for "the region's screenshot on the Desktop" desktop_count_above "$before"
expect_picture "$(newest_on_desktop)" 640 480 3x3

step "Save As… with a .jpg name writes JPEG whatever the panel's filter says"
capture_region 1500 900 1620 1000
key ctrl+s
activate '^Save As$'
key ctrl+a
typed "$work/saved as.jpg"
key Return
wait_for "the JPEG file" test -s "$work/saved as.jpg"
[ "$(head -c 3 "$work/saved as.jpg" | od -An -tx1 | tr -d ' ')" = ffd8ff ] || fail "saved as.jpg is not JPEG"
read -r size _ < <("$screen_tool" compare "$work/saved as.jpg" 1500 900)
[ "$size" = 120x100 ] || fail "saved as.jpg measures $size"

step "Open in Editor, a rectangle drawn, Ctrl+Alt+C: the capture with the rectangle on the clipboard"
capture_region 200 600 800 1000
key ctrl+e
activate '^Quorvel Editor'
editor=$(window_named '^Quorvel Editor')
read -r ex ey ew eh < <(geometry_of "$editor")
key ctrl+2
cx=$(( ex + ew / 2 ))
cy=$(( ey + eh / 2 ))
drag $(( cx - 80 )) $(( cy - 50 )) $(( cx + 80 )) $(( cy + 50 ))
key ctrl+alt+c
# The clipboard still holds the first region until the editor's copy replaces it.
editor_copy_on_clipboard() {
  xclip -selection clipboard -t image/png -o >"$work/annotated.png" 2>/dev/null &&
    read -r size mismatches left top right bottom < <("$screen_tool" compare "$work/annotated.png" 200 600) &&
    [ "$size" = 600x400 ]
}
wait_for "the editor's image on the clipboard" editor_copy_on_clipboard
# The rectangle's outline, drawn at the editor's zoom, lies inside the picture; the rest is untouched.
[ "$mismatches" -gt 0 ] || fail "the editor copied the capture without the rectangle"
[ $(( right - left )) -ge 40 ] && [ $(( bottom - top )) -ge 25 ] && [ "$left" -gt 0 ] && [ "$top" -gt 0 ] &&
  [ "$right" -lt 599 ] && [ "$bottom" -lt 399 ] || fail "the rectangle is not where it was drawn: $left,$top-$right,$bottom"

step "closing the editor with a rectangle drawn since the copy asks first; Escape keeps it open"
no_window_named '^Quorvel$' || fail "a window titled Quorvel is open before the question"
drag $(( cx - 40 )) $(( cy - 30 )) $(( cx + 40 )) $(( cy + 30 ))
key ctrl+w
activate '^Quorvel$'
key Escape
wait_for "the question to go" no_window_named '^Quorvel$'
has_window_named '^Quorvel Editor' || fail "Cancel closed the editor"

step "once copied again, the editor closes without a question"
activate '^Quorvel Editor'
key ctrl+alt+c
key ctrl+w
wait_for "the editor to close" no_window_named '^Quorvel Editor'
no_window_named '^Quorvel$' || fail "closing after a copy asked about unsaved changes"
echo "capture: all scenarios passed"
