#!/usr/bin/env bash
# The script editor's drop-down list as a person uses it (run by
# testing/tools/with-xvfb.sh), every click and key through the X test
# extension (script/x-input): the host on the sample, the block "Assault"
# opened with Edit, then in its Group box:
# 1. a click drops the list (a window of its own under the box, an entry a
#    row) and picks nothing; a click on "<Default>" picks it and closes the
#    list: the box shows another name;
# 2. a click, Down and Return pick "Assault" again (the box as at first);
#    a click, Up and Return "<Default>" again; a click and Escape change nothing.
# Before that, Summary writes "script.txt" and the desktop's opener
# (xdg-open, here with a recording viewer for text as its default) opens it:
# the viewer gets the file's path, and the file is the sample's summary.
# The Script and the Block dialog are first seen as the goldens
# x11_script_dialog.png and x11_block_dialog.png show them (the dialog's
# colour under the controls, every label whole).
#   run_quillon_x11.sh HOST SAMPLE_DIR X11WINDOW X_INPUT
set -u
host=$1 sample=$2 X=$3 xinput=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/quillon-x11-XXXXXX")
host_pid=""
cleanup() {
  [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null && wait "$host_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() { echo "run_quillon_x11: $*" >&2; "$X" list >&2; cat "$work/host.out" >&2 2>/dev/null; exit 1; }
cp "$sample/sample.script" "$sample/sample.compiled" "$work/"
command -v xdg-open >/dev/null || fail "no desktop opener (xdg-open; script/bootstrap installs it)"
# A desktop of the test's own whose viewer for text records what it opened.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_DATA_HOME="$work/home/data"
export XDG_DATA_DIRS="$work/home/data"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME/applications"
printf '#!/bin/sh\ncp "$1" "%s/viewed.txt" && printf "%%s\\n" "$1" >"%s/opened"\n' "$work" "$work" >"$work/viewer"
chmod +x "$work/viewer"
printf '[Desktop Entry]\nType=Application\nName=Viewer\nExec=%s %%f\nMimeType=text/plain;\n' "$work/viewer" \
  >"$XDG_DATA_HOME/applications/test-viewer.desktop"
printf '[Default Applications]\ntext/plain=test-viewer.desktop\n' >"$XDG_CONFIG_HOME/mimeapps.list"
cd "$work"
"$host" "$sample/sample.sdf" sample.script sample.compiled >host.out 2>&1 &
host_pid=$!
bound=60
place() { # "X Y W H" of the mapped window with this title
  "$X" list | awk -v t="\"$1\"" '$2 == "mapped" && substr($0, index($0, "\"")) == t {
      split($3, a, /[x+]/); print a[3], a[4], a[1], a[2]; exit }'
}
await() {
  for _ in $(seq $((bound * 10))); do [ -n "$(place "$1")" ] && return 0; sleep 0.1; done
  return 1
}
input() { "$xinput" "$@" || fail "x-input $*"; }
await "Script" || fail "no Script dialog"
golden="$(cd "$(dirname "$0")" && pwd)/golden"
(cd "$work" && "$X" compare "Script" "$golden/x11_script_dialog.png" 0 10) || fail "the Script dialog differs from its golden"
read -r sx sy _ < <(place "Script")
input click $((sx + 454)) $((sy + 256))
for _ in $(seq $((bound * 10))); do [ -s "$work/opened" ] && break; sleep 0.1; done
[ -s "$work/opened" ] || fail "Summary opened no viewer"
[ "$(cat "$work/opened")" = "$work/script.txt" ] || fail "the viewer opened $(cat "$work/opened"), not script.txt"
# The file is written with CR LF line ends; the sample's has LF.
tr -d '\r' <"$work/viewed.txt" | cmp -s - "$sample/sample-summary.txt" || fail "the viewed summary is not the sample's"
[ -z "$(place "Summary Unavailable")" ] || fail "Summary also said it was unavailable"
# The second block ("Assault"), then Edit.
input click $((sx + 35)) $((sy + 56)) sleep 0.3 click $((sx + 454)) $((sy + 74))
await "Block" || fail "Edit opened no Block dialog"
read -r bx by _ < <(place "Block")
# The Group box: its face (the name shown) and its middle.
cx=$((bx + 157)) cy=$((by + 21))
face() { input shot "$1" "$((bx + 66)),$((by + 14)),$((bx + 236)),$((by + 29))"; }
# The untitled windows mapped now: the dropped list is one of them.
lists() { "$X" list | awk '$2 == "mapped" && / ""$/ {print $3}'; }
sleep 0.5
(cd "$work" && "$X" compare "Block" "$golden/x11_block_dialog.png" 0 10) || fail "the Block dialog differs from its golden"
face "$work/assault.png"
before=$(lists)
input click $cx $cy
list=""
for _ in $(seq $((bound * 10))); do
  list=$(comm -13 <(printf '%s\n' "$before" | sort) <(lists | sort) | head -1)
  [ -n "$list" ] && break
  sleep 0.1
done
[ -n "$list" ] || fail "a click on the Group box dropped no list"
IFS='x+' read -r lw lh lx ly <<<"$list"
[ "$ly" -ge $((by + 28)) ] && [ "$ly" -le $((by + 34)) ] || fail "the list ($list) is not under the box"
[ "$lh" -ge 32 ] || fail "the list ($list) has no room for the two groups"
face "$work/dropped.png"
cmp -s "$work/assault.png" "$work/dropped.png" || fail "dropping the list changed the box"
# Its first row: "<Default>".
input click $((lx + 30)) $((ly + 9))
sleep 0.5
lists | grep -qxF "$list" && fail "the list stayed after a pick"
face "$work/default.png"
cmp -s "$work/assault.png" "$work/default.png" && fail "the click on <Default> picked nothing"
input click $cx $cy sleep 0.5 key Down key Return sleep 0.5
face "$work/keys.png"
cmp -s "$work/assault.png" "$work/keys.png" || fail "Down and Return did not pick Assault"
input click $cx $cy sleep 0.5 key Up key Return sleep 0.5
face "$work/up.png"
cmp -s "$work/default.png" "$work/up.png" || fail "Up and Return did not pick <Default>"
input click $cx $cy sleep 0.5 key Down key Escape sleep 0.5
face "$work/escape.png"
cmp -s "$work/default.png" "$work/escape.png" || fail "Escape changed the box"
lists | grep -qxF "$list" && fail "Escape left the list"
echo "run_quillon_x11: the Group box drops its list; a click and the keys pick from it"
