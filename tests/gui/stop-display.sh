#!/bin/sh
# Ends what start-display.sh started, by process id, and waits briefly.
dir="$1"
[ -f "$dir/pids" ] || exit 0
for pid in $(tac "$dir/pids"); do
	kill "$pid" 2>/dev/null || true
done
for i in $(seq 100); do
	alive=0
	for pid in $(cat "$dir/pids"); do
		kill -0 "$pid" 2>/dev/null && alive=1
	done
	[ "$alive" = 0 ] && break
	sleep 0.05
done
for pid in $(cat "$dir/pids"); do
	kill -9 "$pid" 2>/dev/null || true
done
rm -f "$dir/pids" "$dir/display"
exit 0
