#!/usr/bin/env bash
# Screenshots of the dungeon over the castle in the real program on a private
# X server, for looking at as a player would (not part of the test run): a
# dungeon run under way (castle with the toggle, and the dungeon), a raid
# fighting, a won and a lost run, and the compact overlay with the dungeon.
# Writes to ${E2E_SHOTS:-build/e2e-shots}/dungeon-*.png.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/tests/e2e/lib.sh"
start_shot_desktop "$root"

# save NAME PLACE MINUTES_AGO SCENE OUTCOME: a company out on PLACE since
# MINUTES_AGO; OUTCOME won or lost ends the run at once.
save() {
  local dir="$E2E_TMP/$1/data/Clackmoor"
  mkdir -p "$dir"
  node -e '
    const [, web, place, ago, scene, outcome] = process.argv;
    const F = require(web + "/assets/js/fortress.js");
    const X = require(web + "/assets/js/expedition.js");
    const now = Date.now();
    const s = F.create(7, now - 86400000);
    X.ensure(s);
    s.exp.cleared = { barrow: 1, cove: 1, chapel: 1, mine: 1, hollow: 1, pass: 1 };
    const raid = place.startsWith("r-");
    const ids = X.members(s).map((m) => m.id);
    while (raid && ids.length < 20) {
      const m = X.recruit(s, ["warden", "priest", "ranger", "mage", "blade"][ids.length % 5], 30);
      s.exp.roster.push(m);
      ids.push(m.id);
    }
    const party = raid ? ids.slice(0, 20) : ids.slice(0, 5);
    const t0 = now - ago * 60000;
    if (!X.start(s, place, party, t0)) throw new Error("no start");
    // The finished run as wanted, whatever the rolls gave.
    if (outcome) {
      X.tick(s, t0 + s.exp.run.dur + 1, 1e6);
      Object.assign(s.exp.last, outcome === "won" ? { won: true, cleared: s.exp.last.n } : { won: false, cleared: 2 });
      for (const id of party) if (X.member(s, id)) s.exp.last.xp[id] = { xp: 40, from: 1, to: 1 };
    }
    console.log(JSON.stringify({ state: s, log: [], extra: { ui: { tab: "exp", intro: true, x: { view: "map", place, party: [], scene } } } }));
  ' "$root/web" "$2" "$3" "$4" "${5:-}" >"$dir/save.json" || die "no save for $1"
}

shoot() {
  local name=$1 shift_args=("${@:2}")
  game_env "$name"
  start_game "$name" "$DISPLAY_OUTER" "${shift_args[@]}"
  wait_for_line "$(game_log "$name")" ' page shown +' 60 || { fail "$name: no \"page shown\" line"; return; }
  sleep 3
  DISPLAY=$DISPLAY_OUTER import -window root "$shots/dungeon-$name.png" && pass "$shots/dungeon-$name.png"
  stop_game "$name"
}

save castle barrow 3 fortress && shoot castle
save walking barrow 3 dungeon && shoot walking
save raid r-cathedral 16 dungeon && shoot raid
save won chapel 0 dungeon won && shoot won
save lost mine 0 dungeon lost && shoot lost
save overlay barrow 6 dungeon && shoot overlay --overlay
summary
