#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders each manual page as man does, at a terminal's width and a narrow
# one: groff warns of nothing, and the synopsis is set ragged, a line to each
# command and its words one space apart.
# Usage: manpage_test.sh PAGE...
set -uo pipefail
failed=0
fail() { echo "manpage_test: $*" >&2; failed=1; }
warnings=$(mktemp)
trap 'rm -f "$warnings"' EXIT

for page in "$@"; do
  program=$(basename "$page" .1)
  for width in 80 50; do
    # -P-cbou: plain text, neither escape sequences nor overstriking.
    text=$(groff -man -Tutf8 -P-cbou -ww -rLL=${width}n "$page" 2>"$warnings")
    [ -s "$warnings" ] && fail "$program at $width columns: $(cat "$warnings")"
    synopsis=$(awk '/^SYNOPSIS$/ { on = 1; next } /^[A-Z]/ { on = 0 } on && NF' <<<"$text")
    [ -n "$synopsis" ] || fail "$program at $width columns: no synopsis"
    spaced=$(grep -E '[^ ]  +[^ ]' <<<"$synopsis") && fail "$program at $width columns, justified: $spaced"
    # A command's line starts at the margin, its continuations further in.
    while IFS= read -r line; do
      [[ "$line" == "       $program "* || "$line" == "        "* ]] ||
        fail "$program at $width columns, a line that starts neither a command nor its continuation: $line"
    done <<<"$synopsis"
  done
done
# Every command of quarnel-cli on a line of its own.
for page in "$@"; do
  [ "$(basename "$page")" = quarnel-cli.1 ] || continue
  synopsis=$(groff -man -Tutf8 -P-cbou -rLL=80n "$page" 2>/dev/null)
  for command in info tracks cut join delay repair core convert split verify extract; do
    grep -q "^       quarnel-cli $command " <<<"$synopsis" || fail "quarnel-cli's synopsis has no line for $command"
  done
done
exit $failed
