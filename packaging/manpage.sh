#!/usr/bin/env bash
# manpage.sh PROGRAM OUTPUT.1 — writes the man page of vemo or vemo-cli from
# the program's own --help and --version (help2man); for vemo-cli every
# command's --help becomes a subsection of COMMANDS.
set -euo pipefail
program=$1
out=$2
name=$(basename "$program")
include=$(mktemp)
trap 'rm -f "$include"' EXIT

# Help text as it stands, safe for roff: backslashes and minus signs escaped,
# no line taken for a request.
roff_verbatim() {
  sed -e 's/\\/\\e/g' -e 's/-/\\-/g' -e "s/^\\([.']\\)/\\\\\\&\\1/"
}

case $name in
  vemo-cli)
    summary="batch use of Vemo: export, interlace and inspect stereoscopic projects"
    {
      echo "[COMMANDS]"
      "$program" --help | awk '/^Commands:/ {on = 1; next} on && /^  [a-z]/ {print $1}' |
        while read -r command; do
          echo ".SS \"$command\""
          echo ".nf"
          "$program" "$command" --help | roff_verbatim
          echo ".fi"
        done
      cat <<'TEXT'
[EXIT STATUS]
0 when the command did its work; 1 when it could not (the reason is on
standard error, and nothing is written on standard output); 2 for a command
line that cannot be carried out as given.
[SEE ALSO]
.BR vemo (1)
TEXT
    } >"$include"
    ;;
  vemo)
    summary="compose lenticular prints and red-cyan anaglyphs from layered photographs"
    cat >"$include" <<'TEXT'
[FILES]
.TP
.I /usr/share/vemo/help.html
The program's help page, opened from its help menu.
.TP
.I ~/.config/Vemo 5.10/
Settings: the list of recent projects.
[SEE ALSO]
.BR vemo\-cli (1)
TEXT
    ;;
  *)
    echo "manpage.sh: unknown program $name" >&2
    exit 2
    ;;
esac

help2man --no-info --section=1 --name="$summary" --include="$include" --output="$out.tmp" "$program"
mv "$out.tmp" "$out"
