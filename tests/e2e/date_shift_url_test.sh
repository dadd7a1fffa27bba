#!/usr/bin/env bash
# quorvel://change-date URLs opened by xdg-open while Quorvel runs, with file names that break naive
# quoting, then an offset typed into the Date Shift window and applied.
source "$(dirname "$0")/session.sh"
source "$(dirname "$0")/menu_rows.sh"

register_url_handler
read_menu_rows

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

step "a camera folder added by URL: rows in name order, numbers by their value"
camera="$work/camera"
mkdir -p "$camera"
for name in IMG_10.JPG img_2.jpg IMG_1.jpg IMG_100.jpg; do printf 'x' >"$camera/$name"; done
xdg-open "quorvel://change-date?path=$(url_encoded "$camera")"
# The table's rows as the window shows them, one JSON string a line.
rows_listed() {
  AT_SPI_BUS_ADDRESS=$a11y_bus /usr/bin/python3 "$(dirname "$0")/table_rows.py" 'Date Shift$' >"$work/rows" \
    2>>"$work/a11y.log" && grep -qxF '"IMG_100.jpg"' "$work/rows"
}
wait_for "the camera folder's rows" rows_listed
camera_rows=$(grep -xE '"(img|IMG)_[0-9]+\.(jpg|JPG)"' "$work/rows" | tr -d '"' | paste -sd ' ')
[ "$camera_rows" = "IMG_1.jpg img_2.jpg IMG_10.JPG IMG_100.jpg" ] || fail "the rows show in the order $camera_rows"
echo "date shift by URL: all scenarios passed"
