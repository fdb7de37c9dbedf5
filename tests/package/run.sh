#!/usr/bin/env bash
# The Debian packages: builds them, checks them with lintian,
# desktop-file-validate and appstreamcli, installs them with apt on this
# machine, starts the installed game under Xvfb with a fresh home and the
# installed service with its unit's command, then purges both and checks that
# nothing of theirs is left and the player's data is untouched.
# Needs root and Debian; tools/test-package.sh decides whether to run it.
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
source "$root/tests/e2e/lib.sh"
need_tools lintian desktop-file-validate appstreamcli systemd-analyze dpkg-deb apt-get Xvfb openbox xprop xdg-mime node runuser

export DEBIAN_FRONTEND=noninteractive
apt_locked() { flock /tmp/clackmoor-apt.lock apt-get "$@"; }
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q 'install ok installed'; }
packages=(clackmoor clackmoor-board)

echo "== package: build"
bash "$root/tools/package.sh" >"$E2E_TMP/package.log" 2>&1 || { tail -30 "$E2E_TMP/package.log"; die "tools/package.sh failed"; }
out="$root/build/package"
game_deb="$(ls "$out"/clackmoor_*.deb)"
board_deb="$(ls "$out"/clackmoor-board_*.deb)"
version="$(dpkg-deb -f "$game_deb" Version)"
[[ "$(dpkg-deb -f "$board_deb" Version)" == "$version" ]] && pass "both packages carry version $version" ||
  fail "the packages' versions differ: $version, $(dpkg-deb -f "$board_deb" Version)"

echo "== package: lintian, desktop-file-validate, appstreamcli"
lintian --display-level '>=pedantic' "$game_deb" "$board_deb" >"$E2E_TMP/lintian.log" 2>&1
if grep -q '^E: ' "$E2E_TMP/lintian.log"; then fail "lintian errors: $(grep '^E: ' "$E2E_TMP/lintian.log" | paste -sd';')"; else pass "lintian: no errors"; fi
grep -E '^[WIP]: ' "$E2E_TMP/lintian.log" | sed 's/^/  lintian /'
mkdir -p "$E2E_TMP/deb"
dpkg-deb -x "$game_deb" "$E2E_TMP/deb"
if desktop-file-validate "$E2E_TMP/deb/usr/share/applications/clackmoor.desktop"; then pass "desktop-file-validate"; else fail "desktop-file-validate"; fi
if appstreamcli validate --no-net "$E2E_TMP"/deb/usr/share/metainfo/*.metainfo.xml >"$E2E_TMP/appstream.log" 2>&1; then
  pass "appstreamcli validate --no-net"
else
  fail "appstreamcli: $(cat "$E2E_TMP/appstream.log")"
fi

for package in "${packages[@]}"; do
  if installed "$package"; then
    echo "SKIP  $package is installed on this machine already; the install, start and purge steps leave it alone"
    summary
  fi
done

# The machine goes back to how it was found, also when a step fails.
dpkg-query -W -f='${Package} ${Version}\n' | sort >"$E2E_TMP/before.txt"
purged=0
purge_packages() {
  ((purged)) && return
  purged=1
  apt_locked purge -y -qq "${packages[@]}" >"$E2E_TMP/purge.log" 2>&1
}
trap 'purge_packages; e2e_cleanup' EXIT

echo "== package: install"
if apt_locked install -y -qq --no-install-recommends "$game_deb" "$board_deb" >"$E2E_TMP/install.log" 2>&1; then
  pass "apt-get install of both packages"
else
  tail -20 "$E2E_TMP/install.log"
  fail "apt-get install"
  summary
fi
dpkg-query -W -f='${Package} ${Version}\n' | sort >"$E2E_TMP/installed.txt"
added="$(comm -13 "$E2E_TMP/before.txt" "$E2E_TMP/installed.txt" | paste -sd' ')"
[[ "$added" == "clackmoor $version clackmoor-board $version" ]] && pass "apt added only the two packages" ||
  fail "apt added: $added"

echo "== package: the installed game"
home="$E2E_TMP/home"
mkdir -p "$home/run"
chmod 700 "$home/run"
entry=/usr/share/applications/clackmoor.desktop
grep -q '^NoDisplay=true' "$entry" && fail "the menu entry is hidden" || pass "the menu entry is shown"
handler="$(env -i PATH=/usr/bin:/bin HOME="$home" xdg-mime query default x-scheme-handler/clackmoor 2>&1)"
[[ "$handler" == clackmoor.desktop ]] && pass "clackmoor: links open the installed entry" || fail "xdg-mime: $handler"
start_private_desktop
env -i PATH=/usr/bin:/bin HOME="$home" XDG_RUNTIME_DIR="$home/run" DISPLAY="$DISPLAY_OUTER" NO_AT_BRIDGE=1 \
  /usr/bin/clackmoor >"$E2E_TMP/game.log" 2>&1 &
game=$!
E2E_PIDS+=("$game")
log="$home/.local/share/Clackmoor/clackmoor.log"
if wait_for_line "$log" ' page shown +' 60; then pass "page shown"; else fail "no \"page shown\" line"; cat "$E2E_TMP/game.log"; fi
grep -q " start $version\$" "$log" && pass "the game logs the package's version" || fail "start line: $(head -1 "$log")"
window="$(game_window "$DISPLAY_OUTER")"
if DISPLAY=$DISPLAY_OUTER xprop -id "$window" -notype 32c _NET_WM_ICON |
  node "$here/wm_icon.js" /usr/share/icons/hicolor/48x48/apps/clackmoor.png >"$E2E_TMP/icon.txt"; then
  pass "_NET_WM_ICON holds the 48 px icon ($(paste -sd' ' "$E2E_TMP/icon.txt"))"
else
  fail "_NET_WM_ICON: $(paste -sd' ' "$E2E_TMP/icon.txt")"
fi
grep -q 'protocol: /usr/share/applications/clackmoor.desktop opens clackmoor: links' "$log" &&
  pass "the installed entry registers the scheme" || fail "no line about the installed entry in the log"
kill -TERM "$game"
wait_gone "$game" 15 || fail "the game did not end on SIGTERM"
if [[ ! -e "$home/.local/share/applications/clackmoor.desktop" && ! -e "$home/.config/mimeapps.list" ]]; then
  pass "no per-user desktop file or mimeapps.list"
else
  fail "per-user files written: $(ls "$home/.local/share/applications" "$home/.config" 2>&1 | paste -sd' ')"
fi
data_sums() { (cd "$home/.local/share/Clackmoor" && find . -path ./webview -prune -o -type f -print0 | sort -z | xargs -0 md5sum); }
data_before="$(data_sums)"
[[ "$data_before" == *save.json* ]] && pass "the game saved on SIGTERM" || fail "no save.json after SIGTERM"

echo "== package: the installed service"
unit=/usr/lib/systemd/system/clackmoor-board.service
if systemd-analyze verify "$unit" >"$E2E_TMP/verify.log" 2>&1; then pass "systemd-analyze verify"; else fail "systemd-analyze verify: $(cat "$E2E_TMP/verify.log")"; fi
for setting in DynamicUser=yes StateDirectory=clackmoor-board ProtectSystem=strict ProtectHome=yes NoNewPrivileges=yes PrivateTmp=yes; do
  grep -qx "$setting" "$unit" || fail "the unit lacks $setting"
done
# The unit's command with the settings of /etc/default, on a free port and
# with the database in a folder of the test, run as an unprivileged user.
state="$E2E_TMP/state"
mkdir -p "$state"
chown nobody "$state"
chmod 711 "$E2E_TMP"
command="$(sed -n 's/^ExecStart=//p' "$unit")"
# shellcheck disable=SC1091
defaults="$(set -a; source /etc/default/clackmoor-board; echo "$BOARD_LISTEN|$BOARD_OPTIONS")"
[[ "${defaults%%|*}" == 127.0.0.1:* ]] && pass "the service listens on loopback by default" || fail "default address ${defaults%%|*}"
command="${command//\$\{BOARD_DB\}/$state/board.sqlite}"
command="${command//\$\{BOARD_LISTEN\}/127.0.0.1:0}"
command="${command//\$BOARD_OPTIONS/${defaults#*|}}"
read -ra argv <<<"$command"
runuser -u nobody -- "${argv[@]}" >"$E2E_TMP/board.out" 2>&1 &
E2E_PIDS+=($!)
wait_for_line "$E2E_TMP/board.out" 'listening on' 10 || fail "the service did not start: $(cat "$E2E_TMP/board.out")"
address="$(sed -n 's/^listening on \(http:[^ ]*\).*/\1/p' "$E2E_TMP/board.out")"
if answer="$(node -e 'fetch(process.argv[1] + "/board").then(async (r) => {
    const body = await r.json(); console.log(r.status, "players" in body ? "players " + body.players : "no players");
    process.exit(r.status === 200 ? 0 : 1); }).catch((e) => { console.log(String(e)); process.exit(1); })' "$address")"; then
  pass "GET /board answers: $answer"
else
  fail "GET /board: $answer"
fi

echo "== package: purge"
purge_packages
for package in "${packages[@]}"; do
  if dpkg -L "$package" >/dev/null 2>&1; then fail "dpkg -L $package still lists files"; else pass "dpkg -L $package lists nothing"; fi
done
left=()
while read -r path; do
  [[ -e "/$path" && ! -d "/$path" ]] && left+=("/$path")
done < <(dpkg-deb --fsys-tarfile "$game_deb" | tar -t; dpkg-deb --fsys-tarfile "$board_deb" | tar -t)
# The unit's enablement links and deb-systemd-helper's records of them.
while read -r path; do left+=("$path"); done < <(find /etc/systemd /var/lib/systemd -name 'clackmoor-board*' 2>/dev/null)
((${#left[@]} == 0)) && pass "no file of the packages is left" || fail "left behind: ${left[*]}"
dpkg-query -W -f='${Package} ${Version}\n' | sort >"$E2E_TMP/after.txt"
cmp -s "$E2E_TMP/before.txt" "$E2E_TMP/after.txt" && pass "the installed packages are as before" ||
  fail "the installed packages changed: $(diff "$E2E_TMP/before.txt" "$E2E_TMP/after.txt" | paste -sd' ')"
[[ "$(data_sums)" == "$data_before" ]] && pass "the player's data folder is untouched" || fail "the data folder changed"
summary
