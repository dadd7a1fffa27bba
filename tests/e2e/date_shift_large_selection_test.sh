#!/usr/bin/env bash
# "Change Date…" on 20,000 files, as a file manager runs it: quorvel-finder with every path, far more
# than one URL can carry, while Quorvel runs. Every file must be listed in Date Shift once the import
# is confirmed: an offset is applied and each file's date checked.
source "$(dirname "$0")/session.sh"
quorvel_finder=$3

register_url_handler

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
# So many files are imported only once the user says so.
step "the import of $count files confirmed"
activate '^Import files$'
key Return
wait_for "the import question to close" no_window_named '^Import files$'
activate 'Date Shift$'

step "an offset of 2 days applied"
apply_offset 2 0 0

expected="$(( $(date -d "${stamp%.*}" +%s) + 2 * 86400 )).${stamp##*.}"
# The embedded dates go first, through ExifTool, a thousand files at a time: minutes on a busy
# machine. So the test waits for each next batch to move, as long as batches keep moving.
moved() { (cd "$folder" && stat -c %.9Y holiday* | grep -cxF "$expected") || true; }
more_moved_than() { [ "$(moved)" -gt "$1" ]; }
while (( $(moved) < count )); do
  done_so_far=$(moved)
  wait_for "more than $done_so_far of the $count files' dates to move" more_moved_than "$done_so_far"
done
# The window applies to the files it lists: all of the selection, and nothing else.
[ "$(cd "$folder" && stat -c %.9Y holiday* | sort -u)" = "$expected" ] || fail "not every file moved by exactly 2 days"
[ "$(stat -c %.9Y "$folder/bystander.txt")" = "$(date -d "$stamp" +%s.%N)" ] || fail "a file not selected was changed"
[ -z "$(find "$XDG_RUNTIME_DIR" -maxdepth 1 -name 'quorvel-selection-*')" ] || fail "the selection file was left behind"
echo "date shift of a large selection: passed"
