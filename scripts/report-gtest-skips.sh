#!/usr/bin/env bash
# Names every GoogleTest case that skipped, with the reason it gave, from the
# XML reports the test programs wrote (GTEST_OUTPUT=xml:<folder>/). ctest
# counts a program whose cases all skipped as passed, so without this list a
# test that never runs on this machine looks like one that holds.
set -euo pipefail
results=$1

shopt -s nullglob
reports=("$results"/*.xml)
if [ ${#reports[@]} -eq 0 ]; then
  echo "no GoogleTest reports in $results: the skipped cases are unknown" >&2
  exit 1
fi

# One testcase element per report line, its <skipped> element on the next;
# the message is "file:line" and the reason, a newline between.
skipped=$(awk '
  function attr(line, key,   rest) {
    if (!match(line, " " key "=\"[^\"]*\"")) return ""
    rest = substr(line, RSTART + length(key) + 3, RLENGTH - length(key) - 4)
    return rest
  }
  function text(s) {
    gsub(/&#x0A;/, "\n", s); gsub(/&#x0D;/, "", s); gsub(/&lt;/, "<", s); gsub(/&gt;/, ">", s)
    gsub(/&quot;/, "\"", s); gsub(/&apos;/, "\047", s); gsub(/&amp;/, "\\&", s)
    return s
  }
  /<testcase / {
    name = attr($0, "classname") "." attr($0, "name")
    skip = index($0, "result=\"skipped\"") > 0
    if (skip) { count++; pending = name }
    next
  }
  /<skipped message=/ && pending != "" {
    message = text(attr($0, "message"))
    newline = index(message, "\n")
    where = newline ? substr(message, 1, newline - 1) : ""
    why = newline ? substr(message, newline + 1) : message
    gsub(/\n/, " ", why)
    if (why == "") why = "(no reason given)"
    printf "  %s: %s (%s)\n", pending, why, where
    pending = ""
  }
' "${reports[@]}" | sort)

if [ -z "$skipped" ]; then
  echo "GoogleTest: no case skipped"
else
  echo "GoogleTest cases that skipped ($(printf '%s\n' "$skipped" | wc -l)):"
  printf '%s\n' "$skipped"
fi
