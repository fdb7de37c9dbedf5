#!/usr/bin/env bash
# End-to-end look at the first seconds and at a chest opened over the overlay,
# in the real program on a private X server. Screenshots are kept in
# ${E2E_SHOTS:-build/e2e-shots}/first-seconds:
# - from the moment the window maps, a picture every few tenths of a second:
#   none may be mostly white (the window and the view carry the page's
#   background), and the scene has its picture when the page is shown;
# - the overlay with waiting chests: a click on the chest field opens the
#   chest stage in the 360 px above the strip, which stays in view; the chest
#   is knocked open and its cards and buttons are kept as a picture.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/tests/e2e/lib.sh"

pick_game_binary
need_tools Xvfb openbox xdotool xprop xwininfo import convert node
shots="${E2E_SHOTS:-$root/build/e2e-shots}/first-seconds"
rm -rf "$shots"
mkdir -p "$shots"
start_private_desktop
export DISPLAY=$DISPLAY_OUTER

# save NAME CHESTS: a mid-game save, introduction seen, with chests of these rarities waiting.
save() {
  game_env "$1"
  mkdir -p "$E2E_TMP/$1/data/Clackmoor"
  node -e '
    const F = require(process.argv[1]);
    const s = F.create(7, Date.now() - 3600000);
    s.tier = 2;
    s.gold = 4000;
    s.chest.queue = JSON.parse(process.argv[2]).map((r) => ({ r, why: "found", g: 20, lv: 30 }));
    console.log(JSON.stringify({ state: s, log: [], extra: { ui: { tab: "castle", intro: true } } }));
  ' "$root/web/assets/js/fortress.js" "$2" >"$E2E_TMP/$1/data/Clackmoor/save.json"
}

# white_share FILE: the share of the picture's pixels that are near white.
white_share() { convert "$1" -fuzz 8% -fill black +opaque white -fill white -opaque white -format '%[fx:mean]' info:; }

# --- the first seconds of the big window -----------------------------------
save start '[]'
start_game start "$DISPLAY_OUTER"
log="$(game_log start)"
win=""
for ((i = 0; i < 300; i++)); do
  win="$(xdotool search --class clackmoor 2>/dev/null | head -1)"
  [[ -n "$win" ]] && break
  sleep 0.05
done
[[ -n "$win" ]] || { fail "no game window"; summary; }
worst=0
for ((i = 0; i < 16; i++)); do
  shot="$shots/start-$(printf '%02d' "$i").png"
  import -window root "$shot" 2>/dev/null || continue
  share="$(white_share "$shot")"
  awk -v a="$share" -v b="$worst" 'BEGIN { exit !(a > b) }' && worst=$share
  sleep 0.15
done
if awk -v w="$worst" 'BEGIN { exit !(w < 0.2) }'; then
  pass "no white flash in the first seconds (most white in one picture: $worst)"
else
  fail "a picture of the first seconds is mostly white ($worst)"
fi
if wait_for_line "$log" ' page shown +' 60; then pass "page shown"; else fail "no \"page shown\" line"; fi
import -window root "$shots/start-shown.png"
if ! grep -q 'page error' "$log"; then pass "no page errors in the log"; else fail "page errors: $(grep 'page error' "$log" | head -3)"; fi
stop_game start

# --- a chest opened over the overlay ---------------------------------------
save chest '[0, 0, 0, 0]'
start_game chest "$DISPLAY_OUTER" --overlay
log="$(game_log chest)"
wait_for_line "$log" ' page shown +' 60 || { fail "overlay: no \"page shown\" line"; summary; }
win="$(game_window "$DISPLAY_OUTER")"
size() { xwininfo -id "$win" 2>/dev/null | awk '/^  Width:/ { w = $NF } /^  Height:/ { h = $NF } END { print w "x" h }'; }
size_is() { [[ "$(size)" == "$1" ]]; }
if wait_until 5 size_is 264x282; then pass "chests wait: the chest field above the strip"; else fail "overlay with chests: $(size)"; fi
sleep 0.5
import -window "$win" "$shots/cta.png"
xdotool mousemove --window "$win" 132 30 click 1
if wait_until 5 size_is 264x582; then pass "a click on the field opens the chest stage"; else fail "chest stage: $(size)"; fi
xdotool mousemove --window "$win" 250 570
sleep 1.5
import -window "$win" "$shots/chest-drop.png"
for ((i = 0; i < 5; i++)); do
  xdotool mousemove --window "$win" 132 160 click 1
  sleep 0.15
done
sleep 4
xdotool mousemove --window "$win" 250 570
sleep 0.3
import -window "$win" "$shots/chest-done.png"
# The strip below the stage keeps its own colours: its lower rows are not the
# stage's near-black backdrop.
strip="$(convert "$shots/chest-done.png" -crop 264x200+0+370 +repage -format '%[fx:mean]' info:)"
if awk -v m="$strip" 'BEGIN { exit !(m > 0.12) }'; then pass "the strip stays in view beneath the stage ($strip)"; else fail "the strip is covered ($strip)"; fi
stop_game chest
echo "screenshots in $shots"
summary
