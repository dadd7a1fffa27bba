#!/usr/bin/env bash
# "Change Date…" on 20,000 files, as a file manager runs it: quorvel-finder with every path, far more
# than one URL can carry, while Quorvel runs. Every file must be listed in Date Shift: an offset is
# applied and each file's date checked.
source "$(dirname "$0")/session.sh"
quorvel_finder=$3

# The desktop's way to Quorvel: a launcher entry whose program is this build, the quorvel:// handler.
mkdir -p "$XDG_DATA_HOME/applications" "$work/bin"
printf '#!/bin/sh\nexec "%s" "$@"\n' "$quorvel" >"$work/bin/quorvel"
chmod +x "$work/bin/quorvel"
sed "s|^Exec=quorvel |Exec=$work/bin/quorvel |" "$(dirname "$0")/../../data/quorvel.desktop" \
  >"$XDG_DATA_HOME/applications/quorvel.desktop"
xdg-mime default quorvel.desktop x-scheme-handler/quorvel

count=20000
# Names long enough that the paths pass the 1 MiB a command line may hand to the running program, and
# short enough for one command line of quorvel-finder.
folder="$work/many photos"
mkdir -p "$folder"
stamp='2021-03-04 05:06:07.123456789'
(cd "$folder" && seq -f 'holiday photo number %05g.txt' 1 "$count" | xargs -d '\n' touch -m -d "$stamp" &&
  touch -m -d "$stamp" bystander.txt)
paths=()
while IFS= read -r -d '' path; do paths+=("$path"); done < <(find "$folder" -name 'holiday*' -print0)
[ "${#paths[@]}" -eq "$count" ] || fail "made ${#paths[@]} files, not $count"
bytes=$(printf '%s\0' "${paths[@]}" | wc -c)
[ "$bytes" -gt $(( 1024 * 1024 )) ] || fail "the paths hold only $bytes bytes"

start_app
step "quorvel-finder change-date with $count paths ($bytes bytes)"
"$quorvel_finder" change-date "${paths[@]}" || fail "quorvel-finder ended with status $?"
activate 'Date Shift$'

step "offset typed and applied"
# A click into Days, where it lies in the window as it opens, then 2 days.
read -r wx wy _ wh < <(geometry_of "$(window_named 'Date Shift$')")
xdotool mousemove $(( wx + 96 )) $(( wy + wh - 112 )) click 1
key ctrl+a
typed 2
key Return
activate '^Apply offset$'
key Return
wait_for "the confirmation to close" no_window_named '^Apply offset$'

expected="$(( $(date -d "${stamp%.*}" +%s) + 2 * 86400 )).${stamp##*.}"
# The window applies to the files it lists: all of the selection, and nothing else.
all_moved() { [ "$(cd "$folder" && stat -c %.9Y holiday* | sort -u)" = "$expected" ]; }
wait_for "the dates of all $count files to move" all_moved
[ "$(stat -c %.9Y "$folder/bystander.txt")" = "$(date -d "$stamp" +%s.%N)" ] || fail "a file not selected was changed"
[ -z "$(find "$XDG_RUNTIME_DIR" -maxdepth 1 -name 'quorvel-selection-*')" ] || fail "the selection file was left behind"
echo "date shift of a large selection: passed"
