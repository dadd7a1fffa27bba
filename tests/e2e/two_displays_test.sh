#!/usr/bin/env bash
# Two monitors, 1600x1200 at scale 1 with 1280x1024 at scale 2 to its right (run-in-x11-session
# --two-displays, QT_SCREEN_SCALE_FACTORS "1;2"): each capture takes the display it was asked on.
source "$(dirname "$0")/session.sh"

start_app

step "the display under the pointer, on either monitor"
capture_display_under 2200 500
expect_display_picture "$(newest_on_desktop)" 1600 0 1280x1024
capture_display_under 800 600
expect_display_picture "$(newest_on_desktop)" 0 0 1600x1200

step "a region on the monitor of scale 2, in its device pixels"
capture_region 1700 100 1800 200
key ctrl+c
clipboard_png_to "$work/copied.png"
expect_picture "$work/copied.png" 1700 100 100x100
echo "two displays: all scenarios passed"
