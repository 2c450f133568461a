#!/bin/sh
# Starts Xvfb on a display it picks itself and openbox on it, for the GUI
# tier. Writes the display name to $1/display and the processes it started
# to $1/pids, for stop-display.sh.
set -e
dir="$1"
mkdir -p "$dir/home"
rm -f "$dir/display" "$dir/display.number" "$dir/pids"

setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$dir/display.number" \
	>"$dir/xvfb.log" 2>&1 </dev/null &
echo $! >"$dir/pids"

for i in $(seq 200); do
	[ -s "$dir/display.number" ] && break
	sleep 0.05
done
number=$(tr -d '\n' <"$dir/display.number")
if [ -z "$number" ]; then
	echo "Xvfb did not start; see $dir/xvfb.log" >&2
	exit 1
fi

HOME="$dir/home" XDG_CONFIG_HOME="$dir/home/.config" DISPLAY=":$number" setsid openbox --sm-disable \
	>"$dir/openbox.log" 2>&1 </dev/null &
echo $! >>"$dir/pids"

# The window manager is up once it announces itself on the root window.
for i in $(seq 200); do
	if DISPLAY=":$number" xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; then
		echo ":$number" >"$dir/display"
		exit 0
	fi
	sleep 0.05
done
echo "openbox did not start; see $dir/openbox.log" >&2
exit 1
