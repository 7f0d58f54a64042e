#!/bin/sh
# SPDX-License-Identifier: MIT
# Writes a program's manual page from its own --help, so that the page says
# what the program does. A program whose help lists "Commands:" gets a
# section for each command, from COMMAND --help. EXTRA is roff put at the
# end (FILES, ENVIRONMENT, EXIT STATUS, SEE ALSO).
#   man_page.sh PROGRAM NAME VERSION EXTRA OUT
set -eu
program=$1 name=$2 version=$3 extra=$4 out=$5

# Help text in, roff out. The first lines up to a blank one are the usage
# and the description; "Heading:" opens a list of items, each "  NAME  text"
# with its text continued on lines indented further; other lines are text.
# With a command's name as its argument, the help becomes that command's
# subsection.
to_roff() {
  awk -v heading="$1" '
    function esc(s) {
      gsub(/\\/, "\\e", s)
      gsub(/-/, "\\-", s)
      sub(/^[.\047]/, "\\\\\\&&", s)
      return s
    }
    function item_name(s) {
      s = esc(s)
      while (match(s, /<[^>]*>/)) s = substr(s, 1, RSTART - 1) "\\fI" substr(s, RSTART + 1, RLENGTH - 2) "\\fB" substr(s, RSTART + RLENGTH)
      return "\\fB" s "\\fR"
    }
    NR == 1 {
      sub(/^Usage: /, "")
      if (heading != "") print ".SS \"" heading "\"\n.B " esc($0) "\n.PP"
      else print ".SH SYNOPSIS\n.B " esc($0) "\n.SH DESCRIPTION"
      next
    }
    /^$/ { print ".PP"; inlist = 0; commands = 0; next }
    /^[A-Z][A-Za-z ]*:$/ {
      inlist = 1
      sub(/:$/, "")
      if (heading != "") { print ".PP\n\\fI" $0 ":\\fR"; next }
      print ".SH " toupper($0)
      # A table of commands: each gets its own subsection, in its place.
      if ($0 == "Commands") { commands = 1; print "@COMMANDS@" }
      next
    }
    commands { next }
    /^  [^ ]/ && inlist {
      line = substr($0, 3)
      at = index(line, "  ")
      if (at == 0) { print ".TP\n" item_name(line); next }
      text = substr(line, at); sub(/^ +/, "", text)
      print ".TP\n" item_name(substr(line, 1, at - 1)) "\n" esc(text)
      next
    }
    /^   / && inlist { t = $0; sub(/^ +/, "", t); print esc(t); next }
    { if (inlist) print ".PP"; inlist = 0; print esc($0) }
  '
}

help=$("$program" --help)
summary=$(printf '%s\n' "$help" | sed -n 2p | sed 's/\.$//')
{
  printf '.TH %s 1 "" "Dovetta %s" "User Commands"\n' "$(echo "$name" | tr a-z A-Z)" "$version"
  printf '.SH NAME\n%s \\- %s\n' "$(echo "$name" | sed 's/-/\\-/g')" "$summary"
  commands=$(printf '%s\n' "$help" | awk '/^Commands:$/ { on = 1; next } /^[^ ]/ || /^$/ { on = 0 } on { print $1 }')
  printf '%s\n' "$help" | to_roff "" | while IFS= read -r line; do
    if [ "$line" = @COMMANDS@ ]; then
      for c in $commands; do "$program" "$c" --help | to_roff "$c"; done
    else
      printf '%s\n' "$line"
    fi
  done
  cat "$extra"
} >"$out.part"
mv "$out.part" "$out"
