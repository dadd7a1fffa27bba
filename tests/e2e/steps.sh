# Sourced by the end-to-end scripts: naming each step, failing with a reason, and waiting for a
# condition instead of for a time.

# Says what comes next, so that a failure's output shows where it happened.
step() { echo "[$(date +%T)] $*"; }

fail() {
  echo "FAILED: $*" >&2
  exit 1
}

# A test that cannot run here says why and exits 77 (skipped); in CI, where every package is installed,
# that is a failure.
skip() {
  if [ "${CI:-}" = true ]; then
    fail "$*; a failure in CI"
  fi
  echo "$*; skipped" >&2
  exit 77
}

# Polls COMMAND until it succeeds; fails the test with DESCRIPTION after 600 tries, a minute at least.
wait_for() {
  local description=$1
  shift
  local tries
  for tries in $(seq 600); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  fail "waited in vain for $description"
}


# Fails unless IMAGE equals the test picture from (X, Y) on and measures WIDTHxHEIGHT.
expect_picture() {
  local image=$1 x=$2 y=$3 size=$4 result
  result=$("$screen_tool" compare "$image" "$x" "$y") || fail "$image is no image"
  [ "$result" = "$size 0" ] || fail "$image: expected $size matching the picture at $x,$y; got $result"
}
