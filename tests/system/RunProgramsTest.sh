#!/usr/bin/env bash
# scripts/run-programs without a display, in a temporary home: the
# screenshot it keeps writing shows the programs' windows, the demo
# program's among them covering none of the others, and once it is
# interrupted nothing it started is left running. Every process it starts
# inherits a mark of this test's own, which is how leftovers are found.
set -euo pipefail
source_dir=$1
screenshot=$source_dir/build/screenshots/run-programs.png
# Job control: the script runs in a process group of its own with SIGINT
# not ignored, as it does from a terminal.
set -m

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

# Polls a condition for up to the given seconds.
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
env -u DISPLAY -u WAYLAND_DISPLAY -u REPLICANTS_DISPLAY "$mark" HOME="$root/home" XDG_CONFIG_HOME="$root/home/.config" XDG_CACHE_HOME="$root/home/.cache" \
	XDG_RUNTIME_DIR="$root/run" TMPDIR="$root" "$source_dir/scripts/run-programs" >"$root/output" 2>&1 </dev/null &
script_pid=$!

display_named() { grep -q "on a virtual display of its own, :" "$root/output"; }
wait_until 60 display_named || fail "no virtual display was started"
display=$(sed -n 's/.*on a virtual display of its own, \(:[0-9]*\).*/\1/p' "$root/output")
wait_until 20 test -s "$screenshot" || fail "no screenshot in $screenshot"

titles=(Skevo Holdra)
[ -x "$source_dir/build/bin/Tray" ] && titles+=(Deskbar)
[ -x "$source_dir/build/bin/Desktop" ] && titles+=(/boot/home/Desktop)
titles+=("Demo Replicants")
window_of() { DISPLAY=$display xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1; }
for title in "${titles[@]}"; do
	has_window() { [ -n "$(window_of "$title")" ]; }
	wait_until 20 has_window || fail "no window \"$title\" on $display"
done

# A screenshot taken once the windows had time to draw.
sleep 1
touch "$root/drawn"
newer() { [ "$screenshot" -nt "$root/drawn" ]; }
wait_until 15 newer || fail "the screenshot was not written again"
for title in Skevo Holdra "Demo Replicants"; do
	eval "$(DISPLAY=$display xdotool getwindowgeometry --shell "$(window_of "$title")")"
	colours=$(convert "$screenshot" -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage -format %k info:)
	[ "$colours" -gt 20 ] || fail "the window \"$title\" shows $colours colours in the screenshot"
done
# The demo program's window, frame and all, overlaps no other window.
frame_of() {
	local id
	id=$(window_of "$1")
	eval "$(DISPLAY=$display xdotool getwindowgeometry --shell "$id")"
	# The window manager's frame: its extents around the window.
	local extents
	extents=$(DISPLAY=$display xprop -id "$id" _NET_FRAME_EXTENTS | sed -n 's/.*= //p' | tr -d ' ')
	local left=0 right=0 top=0 bottom=0
	[ -n "$extents" ] && IFS=, read -r left right top bottom <<<"$extents"
	echo "$((X - left)) $((Y - top)) $((X + WIDTH + right)) $((Y + HEIGHT + bottom))"
}
read -r dl dt dr db <<<"$(frame_of "Demo Replicants")"
for title in "${titles[@]}"; do
	[ "$title" = "Demo Replicants" ] && continue
	[ "$title" = /boot/home/Desktop ] && continue
	read -r l t r b <<<"$(frame_of "$title")"
	if [ "$dl" -lt "$r" ] && [ "$l" -lt "$dr" ] && [ "$dt" -lt "$b" ] && [ "$t" -lt "$db" ]; then
		fail "the demo window ($dl,$dt)-($dr,$db) covers \"$title\" ($l,$t)-($r,$b)"
	fi
done

# Interrupted, it ends everything it started and leaves its session folder.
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
grep -q "screenshot every" "$root/output" || fail "it did not say where the screenshots go"
echo "run-programs showed ${titles[*]} on $display and left nothing running"
