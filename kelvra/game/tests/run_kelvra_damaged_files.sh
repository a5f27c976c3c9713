#!/usr/bin/env bash
# The real game started on damaged copies of the player's files, one file
# and one kind of damage at a time (a table: file x cut, flip, random,
# oversize, trailing bytes). The files are first made by the game itself
# (the options road: ACCEPT writes the options and the key map). For every
# case: the game reaches its menu and quits with exit code 0 within a bound
# (no crash, no hang), its log names the damaged file by the path where it
# lies on disk, and no player file changed (a damaged options file is kept
# aside whole, as options.xml.damaged). Exit 77 where OpenGL cannot start.
#   run_kelvra_damaged_files.sh KELVRA DATA
set -u
source "$(dirname "$0")/../../multiplayer/tests/private_loopback.sh"
private_loopback "$@"
here="$(cd "$(dirname "$0")" && pwd)"
exe="$1"
data="$2"
top="$(mktemp -d)"
trap 'rm -rf "$top"' EXIT
base="$top/base"
mkdir -p "$base/data/save/game" "$base/data/save/replay" "$base/mods"
# A hard link where the file system allows: the game finds its folder from
# its own path, and a copy of the sanitizer build for each run fills a disk.
ln -f "$exe" "$base/Kelvra" 2>/dev/null || cp "$exe" "$base/Kelvra"
cp -R "$data"/. "$base/data/"
export TZ=UTC SDL_VIDEODRIVER="${SDL_VIDEODRIVER:-dummy}" SDL_AUDIODRIVER="${SDL_AUDIODRIVER:-dummy}" CORVANE_D3D8=gl
failures=0
fail() { echo "run_kelvra_damaged_files: $*" >&2; exit 1; }
bad() { echo "run_kelvra_damaged_files: $*" >&2; failures=$((failures + 1)); }

(cd "$base" && CORVANE_HOME="$base/home" KELVRA_INPUT_SCRIPT="$here/options.input" timeout 240 ./Kelvra >stdout.txt 2>stderr.txt)
code=$?
if grep -qs "the OpenGL back end cannot start" "$base/stderr.txt" "$base/stdout.txt" "$base/home/state/Game.log"; then
  echo "run_kelvra_damaged_files: no OpenGL back end, skipped"; exit 77
fi
[ "$code" -eq 0 ] || fail "the run that makes the player's files ended with $code"
rm -rf "$base/home/state" "$base"/stdout.txt "$base"/stderr.txt

# The player's files the game reads as it starts, as the first run left them.
files=(config/options.xml data/save/game/defplayr.keys data/unlocked_missions.xml data/unlocked_outfits.xml
       data/save/game/sample.csf)
for rel in "${files[@]}"; do [ -s "$base/home/$rel" ] || fail "the first run left no $rel"; done

damage() { # kind file
  local f="$2" size
  size="$(stat -c %s "$f")"
  case "$1" in
    cut) head -c $((size / 2)) "$f" >"$f.x" && mv "$f.x" "$f" ;;
    # The first byte's bits inverted: an XML file no longer begins with "<",
    # a campaign state's first option byte is no longer 0 or 1.
    flip) printf "$(printf '\\%03o' $(( $(od -An -tu1 -N1 "$f") ^ 255 )))" | dd of="$f" bs=1 count=1 conv=notrunc 2>/dev/null ;;
    random) head -c "$size" /dev/urandom >"$f" ;;
    oversize) head -c $((30 * 1024 * 1024)) /dev/zero | tr '\0' ' ' >>"$f" ;;
    trailing) head -c $((20 * 1024 * 1024)) /dev/urandom >>"$f" ;;
  esac
}
hashes() { (cd "$1" && find . -type f -not -path './state/*' -not -name '*.lock' | LC_ALL=C sort | xargs sha1sum); }

for rel in "${files[@]}"; do
  for kind in cut flip random oversize trailing; do
    case_dir="$top/case"
    rm -rf "$case_dir"
    cp -a "$base" "$case_dir"
    file="$case_dir/home/$rel"
    damage "$kind" "$file"
    before="$(hashes "$case_dir/home")"
    damaged_hash="$(sha1sum <"$file")"
    (cd "$case_dir" && CORVANE_HOME="$case_dir/home" KELVRA_INPUT_SCRIPT="$here/quit.input" timeout 90 ./Kelvra >stdout.txt 2>stderr.txt)
    code=$?
    log="$case_dir/home/state/Game.log"
    what="$rel $kind"
    if [ "$code" -eq 124 ]; then bad "$what: the game did not end within 90 s"; continue; fi
    [ "$code" -eq 0 ] || { bad "$what: exit code $code: $(tail -3 "$case_dir/stderr.txt")"; continue; }
    grep -qF "$file" "$log" || bad "$what: no line names $file: $(grep -v 'FindFile could not find' "$log" | tail -5)"
    after="$(hashes "$case_dir/home")"
    if [ "$rel" = config/options.xml ]; then
      # Kept aside whole; a fresh file of defaults stands in its place.
      [ "$(sha1sum <"$file.damaged" 2>/dev/null)" = "$damaged_hash" ] || bad "$what: the damaged file was not kept aside whole"
      before="$(grep -v ' ./config/options.xml' <<<"$before")"
      after="$(grep -v -e ' ./config/options.xml$' -e ' ./config/options.xml.damaged$' <<<"$after")"
    fi
    [ "$before" = "$after" ] || bad "$what: a player file changed: $(diff <(echo "$before") <(echo "$after") | grep '^[<>]')"
  done
done
rm -rf "$top/case"
[ "$failures" -eq 0 ] || fail "$failures case(s) failed"
echo "run_kelvra_damaged_files: ${#files[@]} files x 5 damages ok"
