#!/usr/bin/env bash
# Screenshots of the big window in the real program on a private X server at
# the sizes players run it, for looking at as a player would (not part of the
# test run): a second-tier castle with the Forge Fire, Rested and Midwinter
# chips (the chips of a December or early January day), on the Castle tab and
# on the Expedition tab with a place chosen and a last run.
# Usage: layout_shots.sh [WIDTHxHEIGHT ...] (default 980x780 1024x640 1280x820 1920x1080)
# Writes to ${E2E_SHOTS:-build/e2e-shots}/layout-<size>-<tab>.png.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
sizes=("$@")
((${#sizes[@]})) || sizes=(980x780 1024x640 1280x820 1920x1080)

# One private desktop per size: each run of this script below takes one.
if [[ -z "${LAYOUT_SIZE:-}" ]]; then
  rc=0
  for size in "${sizes[@]}"; do
    # The desktop keeps a 40 px panel strip free below the window.
    LAYOUT_SIZE=$size E2E_SCREEN="${size%x*}x$((${size#*x} + 40))" bash "$0" || rc=1
  done
  exit $rc
fi

source "$root/tests/e2e/lib.sh"
start_shot_desktop "$root"
width=${LAYOUT_SIZE%x*}
height=${LAYOUT_SIZE#*x}

save() {
  local dir="$E2E_TMP/$1/data/Clackmoor"
  mkdir -p "$dir"
  node -e '
    const [, web, tab] = process.argv;
    const F = require(web + "/assets/js/fortress.js");
    const X = require(web + "/assets/js/expedition.js");
    const now = Date.now();
    const s = F.create(7, now - 3600000);
    Object.assign(s, { tier: 1, keyRate: 300, rested: 1500, gold: 12345 });
    s.buildings.market.lvl = 2;
    s.buildings.barracks.lvl = 1;
    X.ensure(s);
    const party = X.members(s).map((m) => m.id).slice(0, 5);
    const t0 = now - 3 * 3600000;
    if (!X.start(s, "barrow", party, t0)) throw new Error("no start");
    X.tick(s, t0 + s.exp.run.dur + 1, 1e6);
    const log = Array.from({ length: 12 }, (_, i) => ({ t: "09:" + String(10 + i), ic: "gold", text: "Wave " + (i + 1) + " won", cls: "won" }));
    const x = { view: "map", place: "barrow", party, scene: "fortress" };
    console.log(JSON.stringify({ state: s, log, extra: { ui: { tab, intro: true, x } } }));
  ' "$root/web" "$2" >"$dir/save.json" || die "no save for $1"
}

shoot() {
  local name=$1 win
  game_env "$name"
  start_game "$name" "$DISPLAY_OUTER"
  wait_for_line "$(game_log "$name")" ' page shown +' 60 || { fail "$name: no \"page shown\" line"; return; }
  win="$(game_window "$DISPLAY_OUTER")"
  [[ -n "$win" ]] || { fail "$name: no game window"; stop_game "$name"; return; }
  DISPLAY=$DISPLAY_OUTER xdotool windowmove "$win" 0 0 windowsize "$win" "$width" "$height"
  DISPLAY=$DISPLAY_OUTER xdotool mousemove "$((width - 2))" "$((height + 20))"
  sleep 3
  local out="$shots/layout-$LAYOUT_SIZE-$name.png"
  DISPLAY=$DISPLAY_OUTER import -window "$win" "$out" && pass "$out ($(frame_of "$DISPLAY_OUTER" "$win"))"
  stop_game "$name"
}

save castle castle && shoot castle
save exp exp && shoot exp
summary
