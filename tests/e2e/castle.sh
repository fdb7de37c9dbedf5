#!/usr/bin/env bash
# End-to-end play by hand in the real program on a private X server: from a
# prepared save, click Build (Market), +1 (Militia) and the next tier, check the
# saved game, then open every tab and keep a screenshot of each in
# ${E2E_SHOTS:-build/e2e-shots}. Click positions come from the same page laid
# out in Chromium at the window's size (tests/e2e/positions.js).
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/tests/e2e/lib.sh"
start_shot_desktop "$root"

# A castle with gold for the Market, a militia and the Motte; introduction seen.
game_env castle
save_dir="$E2E_TMP/castle/data/Clackmoor"
mkdir -p "$save_dir"
node -e '
  const F = require(process.argv[1]);
  const s = F.create(7, Date.now() - 3600000);
  s.gold = 6000 + 100 + 50;
  console.log(JSON.stringify({ state: s, log: [], extra: { ui: { tab: "castle", intro: true } } }));
' "$root/web/assets/js/fortress.js" >"$save_dir/save.json"

start_game castle "$DISPLAY_OUTER"
log="$(game_log castle)"
if wait_for_line "$log" ' page shown +' 60; then pass "page shown"; else fail "no \"page shown\" line"; summary; fi
export DISPLAY=$DISPLAY_OUTER
win="$(xdotool search --sync --class clackmoor | while read -r w; do
  [[ "$(xdotool getwindowname "$w" 2>/dev/null)" == Clackmoor* ]] && echo "$w"; done | head -1)"
[[ -n "$win" ]] || { fail "no game window"; summary; }
read -r width height < <(xdotool getwindowgeometry "$win" | awk '/Geometry/ { split($2, g, "x"); print g[1], g[2] }')
sleep 1

tabs=(castle hero map exp relics ach ranks settings)
selectors=('[data-build="market"]' '[data-train="militia|1"]' '[data-tier]')
for t in "${tabs[@]}"; do selectors+=("#tabs [data-tab=\"$t\"]"); done
mapfile -t spots < <(node "$root/tests/e2e/positions.js" "$save_dir/save.json" "$width" "$height" "${selectors[@]}")
((${#spots[@]} == ${#selectors[@]})) || { fail "no click positions for a ${width}x${height} window"; summary; }

# Clicks, then moves the pointer off the panels so no title tooltip covers
# the screenshot.
click_at() {
  # shellcheck disable=SC2086 # "x y"
  xdotool mousemove --window "$win" $1 click 1 mousemove --window "$win" 4 $((height - 4))
  sleep 0.8
}

for i in 0 1 2; do click_at "${spots[i]}"; done
import -window "$win" "$shots/after-actions.png"
for i in "${!tabs[@]}"; do
  click_at "${spots[i + 3]}"
  import -window "$win" "$shots/tab-${tabs[i]}.png"
done
unset DISPLAY

stop_game castle
check() { node -e '
  const v = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
  const s = v.state;
  const got = { market: s.buildings.market.lvl, militia: s.troops.militia, building: s.build && s.build.tier, tab: v.extra.ui.tab };
  console.log(JSON.stringify(got));' "$save_dir/save.json"; }
got="$(check)"
if [[ "$got" == '{"market":1,"militia":4,"building":1,"tab":"settings"}' ]]; then
  pass "built the Market, trained a militia, started the Motte, last tab saved: $got"
else
  fail "the saved game after the clicks: $got"
fi
n=$(ls "$shots"/tab-*.png 2>/dev/null | wc -l)
if ((n == ${#tabs[@]})); then pass "a screenshot of each tab in $shots"; else fail "$n tab screenshots in $shots"; fi
summary
