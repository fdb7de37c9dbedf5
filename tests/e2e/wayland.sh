#!/usr/bin/env bash
# The game in a headless Wayland session: Debian's weston with its headless
# backend and Xwayland. The game starts through XWayland, shows the page and,
# as these machines have no input devices, counts through XInput2 and tells
# the player why. Skips (exit 0, says so) when weston is missing or does not
# start. Prints a pass/fail summary. WAYLAND_SHOT=file.png keeps a
# screenshot of the session (weston's screenshooter, which needs --debug and the pixman renderer).
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
source "$root/tests/e2e/lib.sh"

pick_game_binary
if ! command -v weston >/dev/null || ! command -v Xwayland >/dev/null; then
  echo "SKIP  weston or Xwayland is not installed"
  exit 0
fi

runtime="$E2E_TMP/weston-run"
mkdir -p "$runtime" && chmod 700 "$runtime"
unset DISPLAY WAYLAND_DISPLAY
debug=()
[[ -n "${WAYLAND_SHOT:-}" ]] && debug=(--debug --use-pixman)
XDG_RUNTIME_DIR="$runtime" weston --backend=headless-backend.so --xwayland --socket=wayland-e2e --idle-time=0 "${debug[@]}" \
  >"$E2E_TMP/weston.log" 2>&1 &
E2E_PIDS+=($!)
display=""
for ((i = 0; i < 100; i++)); do
  display="$(sed -nE 's/.*xserver listening on display (:[0-9]+).*/\1/p' "$E2E_TMP/weston.log" | head -1)"
  [[ -n "$display" ]] && break
  sleep 0.1
done
if [[ -z "$display" ]]; then
  echo "SKIP  weston did not start here:"
  tail -5 "$E2E_TMP/weston.log"
  exit 0
fi
pass "weston runs headless with Xwayland on $display"

# The devices folder is the real one: these machines have none.
game_env wayland
WAYLAND_DISPLAY="$runtime/wayland-e2e" XDG_SESSION_TYPE=wayland start_game wayland "$display"
wlog="$(game_log wayland)"
if wait_for_line "$wlog" ' page shown +' 90; then pass "the game shows its page through XWayland"; else fail "no \"page shown\" line through XWayland"; fi
if grep -Eq 'input: XInput2, a Wayland session with no readable keyboard, so only input to XWayland windows is counted: (no keyboard in|permission denied on)' "$wlog"; then
  pass "no readable keyboard: the log says why ($(grep -o 'counted: .*' "$wlog"))"
else
  fail "no fallback line: $(grep ' input: ' "$wlog")"
fi
if [[ -n "${WAYLAND_SHOT:-}" ]]; then
  sleep 2
  (cd "$E2E_TMP" && XDG_RUNTIME_DIR="$runtime" WAYLAND_DISPLAY=wayland-e2e timeout 10 weston-screenshooter >/dev/null 2>&1)
  mv "$E2E_TMP"/wayland-screenshot*.png "$WAYLAND_SHOT" 2>/dev/null || echo "no screenshot taken"
fi
if grep -q ' hooks: ' "$wlog"; then fail "XInput2 did not start on XWayland: $(grep ' hooks: ' "$wlog")"; else pass "XInput2 counts on XWayland"; fi
stop_game wayland
if [[ "$(game_status wayland)" == 0 ]]; then pass "the game ends with status 0"; else fail "exit status $(game_status wayland)"; fi

summary
