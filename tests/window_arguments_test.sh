#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The window's command line as a user meets it without a display: --help,
# --version and usage errors print their text and exit before any window.
# Usage: window_arguments_test.sh QUARNEL
set -uo pipefail
quarnel=$1
failed=0
fail() { echo "window_arguments_test: $*" >&2; failed=1; }

# No display of any kind, and no platform chosen.
run() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$quarnel" "$@" >"$out" 2>"$err"; }
out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT

for help in --help -h; do
  run "$help"; status=$?
  [ "$status" = 0 ] || fail "$help: exit $status, not 0: $(cat "$err")"
  grep -q '^Usage: quarnel \[--lang en|zh\] \[FILE\.\.\.\]$' "$out" || fail "$help: no usage on stdout: $(cat "$out")"
  [ -s "$err" ] && fail "$help: wrote to stderr: $(cat "$err")"
done

run --version; status=$?
[ "$status" = 0 ] || fail "--version: exit $status"
grep -Eq '^quarnel [0-9]+\.[0-9]+\.[0-9]+$' "$out" || fail "--version: $(cat "$out")"

for bad in "--lang xx" "--lang" "--open"; do
  # shellcheck disable=SC2086
  run $bad; status=$?
  [ "$status" = 2 ] || fail "$bad: exit $status, not 2"
  grep -q '^Usage: quarnel' "$err" || fail "$bad: no usage on stderr: $(cat "$err")"
done
# An unknown option is named as it was typed.
for bad in --bogus -x; do
  run "$bad"
  grep -q "^quarnel: Unknown option '$bad'\.$" "$err" || fail "$bad: $(head -1 "$err")"
done
exit $failed
