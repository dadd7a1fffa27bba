#!/usr/bin/env bash
# quorvel://change-date URLs opened by xdg-open while Quorvel runs, with file names that break naive
# quoting, then an offset typed into the Date Shift window and applied.
source "$(dirname "$0")/session.sh"

register_url_handler

folder="$work/dates & names"
mkdir -p "$folder"
names=(
  "two  spaces.txt"
  "it's \"quoted\" & more.txt"
  "naïve 日本語.txt"
  "-leading dash.txt"
  $'line\nbreak.txt'
  "100% + plus#hash?.txt"
)
stamp='2021-03-04 05:06:07.123456789'
for name in "${names[@]}" bystander.txt; do
  printf 'x' >"$folder/$name"
  touch -m -d "$stamp" "$folder/$name"
done
before=$(stat -c %.9Y "$folder/bystander.txt")

# Every byte outside the unreserved characters percent-encoded, as a file manager's URL builder does.
url_encoded() {
  local LC_ALL=C text=$1 out="" i c
  for (( i = 0; i < ${#text}; i++ )); do
    c=${text:i:1}
    case $c in
      [a-zA-Z0-9/._~-]) out+=$c ;;
      *) printf -v c '%%%02X' "'$c"; out+=$c ;;
    esac
  done
  printf '%s' "$out"
}

start_app
step "xdg-open of a change-date URL with ${#names[@]} paths"
url="quorvel://change-date?"
for name in "${names[@]}"; do url+="path=$(url_encoded "$folder/$name")&"; done
xdg-open "${url%&}"
activate 'Date Shift$'

step "offset typed and applied: 1 day, -2 hours, 3 minutes"
apply_offset 1 -2 3

offset=$(( 86400 - 2 * 3600 + 3 * 60 ))
expected="$(( $(date -d "${stamp%.*}" +%s) + offset )).${stamp##*.}"
# The window applies to the files it lists: exactly those of the URL, whatever their names.
all_moved() {
  local name
  for name in "${names[@]}"; do [ "$(stat -c %.9Y "$folder/$name")" != "$before" ] || return 1; done
}
wait_for "the dates to move" all_moved
for name in "${names[@]}"; do
  actual=$(stat -c %.9Y "$folder/$name")
  [ "$actual" = "$expected" ] || fail "$(printf '%q' "$name") was modified at $actual, expected $expected"
done
[ "$(stat -c %.9Y "$folder/bystander.txt")" = "$before" ] || fail "a file not in the URL was changed"
echo "date shift by URL: all scenarios passed"
