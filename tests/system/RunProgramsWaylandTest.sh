#!/usr/bin/env bash
# scripts/run-programs with REPLICANTS_DISPLAY=wayland and no display: it
# starts sway headless of its own, the programs' windows are mapped there
# natively (their app_ids in the compositor's tree) and drawn in the
# screenshot it keeps writing, and once it is interrupted nothing it
# started is left running, the compositor included.
set -euo pipefail
source_dir=$1
screenshot=$source_dir/build/screenshots/run-programs.png
# Job control: the script runs in a process group of its own with SIGINT
# not ignored, as it does from a terminal.
set -m

if ! command -v sway >/dev/null || ! command -v grim >/dev/null; then
	echo "skipped: sway or grim is not installed (scripts/install-deps installs them)"
	exit 77
fi

root=$(mktemp -d)
mark="RUN_PROGRAMS_TEST=$root"
script_pid=""

marked() {
	grep -lzxF "$mark" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3 || true
}

fail() {
	echo "FAILED: $*" >&2
	echo "--- run-programs said:" >&2
	cat "$root/output" >&2 || true
	exit 1
}

end() {
	[ -n "$script_pid" ] && kill -KILL "$script_pid" 2>/dev/null
	for pid in $(marked); do kill -KILL "$pid" 2>/dev/null || true; done
	rm -rf "$root"
}
trap end EXIT

wait_until() {
	local seconds=$1
	shift
	local deadline=$((SECONDS + seconds))
	until "$@"; do
		[ $SECONDS -ge $deadline ] && return 1
		sleep 0.2
	done
}

mkdir -p "$root/home/.config" "$root/home/.cache" "$root/run"
chmod 700 "$root/run"
rm -f "$screenshot"
env -u DISPLAY -u WAYLAND_DISPLAY "$mark" REPLICANTS_DISPLAY=wayland HOME="$root/home" \
	XDG_CONFIG_HOME="$root/home/.config" XDG_CACHE_HOME="$root/home/.cache" XDG_RUNTIME_DIR="$root/run" \
	TMPDIR="$root" "$source_dir/scripts/run-programs" >"$root/output" 2>&1 </dev/null &
script_pid=$!

named() { grep -q "on a virtual Wayland display of its own, /" "$root/output"; }
wait_until 60 named || fail "no virtual Wayland display was started"
swaysock=$(cat "$root"/run-programs.*/display/swaysock)
wait_until 20 test -s "$screenshot" || fail "no screenshot in $screenshot"

app_ids=(Skevo Holdra DemoReplicants)
tree() { SWAYSOCK=$swaysock swaymsg -r -t get_tree 2>/dev/null; }
for app_id in "${app_ids[@]}"; do
	mapped() { tree | grep -q "\"app_id\": \"$app_id\""; }
	wait_until 20 mapped || fail "no window of app_id \"$app_id\" on the compositor"
done

# A screenshot taken once the windows had time to draw shows them: many
# colours where the compositor's plain background would have one.
sleep 1
touch "$root/drawn"
newer() { [ "$screenshot" -nt "$root/drawn" ]; }
wait_until 15 newer || fail "the screenshot was not written again"
colours=$(convert "$screenshot" -format %k info:)
[ "$colours" -gt 50 ] || fail "the screenshot shows $colours colours"

kill -INT "$script_pid"
stopped() { ! kill -0 "$script_pid" 2>/dev/null; }
wait_until 20 stopped || fail "run-programs did not end within 20 s of SIGINT"
status=0
wait "$script_pid" || status=$?
script_pid=""
[ "$status" -eq 130 ] || fail "run-programs ended with $status, not 130"
left=$(marked)
[ -z "$left" ] || fail "left running: $(ps -o pid=,args= -p "${left//$'\n'/,}")"
ls -d "$root"/run-programs.* >/dev/null 2>&1 && fail "its session folder is left"
echo "run-programs showed ${app_ids[*]} natively on sway headless and left nothing running"
