#!/usr/bin/env bash
# Installs the packages that PackageBuildTest made with dpkg -i, starts each
# program through the Exec line of its installed desktop entry (on the
# offscreen display, in a temporary home), checks that what runs comes
# from /usr, builds the template of replicants-dev and a program of
# pkg-config alone against /usr and runs them, and removes the packages
# again. Needs root; a machine that has either installed already is left
# as it is.
set -euo pipefail
package_dir=$1
source_dir=$2
readonly skip=77

[ "$(id -u)" -eq 0 ] || { echo "skipped: installing the package needs root"; exit $skip; }
names=(replicants-dev replicants libreplicants1)
for name in "${names[@]}"; do
	if dpkg-query -W -f='${Status}' $name 2>/dev/null | grep -q "install ok installed"; then
		echo "skipped: $name is installed on this machine already; it is left alone"
		exit $skip
	fi
done
shopt -s nullglob
packages=("$package_dir"/libreplicants1_*.deb "$package_dir"/replicants_*.deb "$package_dir"/replicants-dev_*.deb)
[ ${#packages[@]} -eq 3 ] || { echo "FAILED: no packages in $package_dir" >&2; exit 1; }

root=$(mktemp -d)
mark="PACKAGE_INSTALL_TEST=$root"
installed=0

marked() {
	grep -lzxF "$mark" /proc/[0-9]*/environ 2>/dev/null | cut -d/ -f3 || true
}

end_marked() {
	for pid in $(marked); do kill -TERM "$pid" 2>/dev/null || true; done
	for i in $(seq 50); do
		[ -z "$(marked)" ] && return 0
		sleep 0.1
	done
	for pid in $(marked); do kill -KILL "$pid" 2>/dev/null || true; done
}

end() {
	end_marked
	# Purged at the end: its maintainer scripts would keep it listed as
	# removed.
	if [ "$installed" -eq 1 ]; then
		dpkg -r "${names[@]}" >/dev/null 2>&1 || true
		dpkg -P "${names[@]}" >/dev/null 2>&1 || true
	fi
	rm -rf "$root"
}
trap end EXIT

fail() {
	echo "FAILED: $*" >&2
	exit 1
}

installed=1
dpkg -i "${packages[@]}" >"$root/dpkg.log" 2>&1 || { cat "$root/dpkg.log" >&2; fail "dpkg -i failed"; }
# The library's trigger put it into the loader's cache.
grep -qE "^\s*libreplicants\.so\.1 .* => (/usr)?/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/libreplicants\.so\.1$" <<<"$(ldconfig -p)" ||
	fail "libreplicants.so.1 is not in the loader's cache"

# The programs that registered in a runtime folder, by executable.
registered() {
	for registration in "$1"/replicants/*.app; do
		team=${registration##*/}
		readlink "/proc/${team%.app}/exe" 2>/dev/null || true
	done
}

mapfile -t entries < <(dpkg -L replicants | grep '^/usr/share/applications/.*\.desktop$')
[ ${#entries[@]} -ge 2 ] || fail "${#entries[@]} desktop entries installed"
for entry in "${entries[@]}"; do
	exec_line=$(sed -n 's/^Exec=//p' "$entry" | sed 's/ *%[fFuUdDnNickvm]//g')
	program=$(basename "$(readlink -f "/usr/bin/${exec_line%% *}")")
	expected=("/usr/lib/replicants/$program")
	# The inspector brings up the container.
	[ "$program" = Skevo ] && expected+=(/usr/lib/replicants/Holdra)

	run=$(mktemp -d "$root/run.XXXXXX")
	chmod 700 "$run"
	env -i "$mark" PATH=/usr/bin:/bin HOME="$root/home" XDG_CONFIG_HOME="$root/home/.config" \
		XDG_CACHE_HOME="$root/home/.cache" XDG_RUNTIME_DIR="$run" REPLICANTS_DISPLAY=offscreen \
		sh -c "exec $exec_line" </dev/null >"$root/output" 2>&1 &
	for i in $(seq 100); do
		found=$(registered "$run")
		missing=0
		for executable in "${expected[@]}"; do
			grep -qxF "$executable" <<<"$found" || missing=1
		done
		[ "$missing" -eq 0 ] && break
		sleep 0.1
	done
	[ "$missing" -eq 0 ] || fail "$entry: \"$exec_line\" did not bring up ${expected[*]}; running: $found; said: $(cat "$root/output")"
	for pid in $(marked); do
		executable=$(readlink "/proc/$pid/exe" 2>/dev/null || true)
		[ -z "$executable" ] || [[ "$executable" == /usr/* ]] || fail "$entry: $executable runs, not from /usr"
	done
	echo "$(basename "$entry"): \"$exec_line\" runs ${expected[*]}"
	end_marked
done

# The template, copied from the package and built with nothing but what it
# installed, runs and registers from its build folder.
new_runtime() {
	run=$(mktemp -d "$root/run.XXXXXX")
	chmod 700 "$run"
}
run_in_home() {
	env -i "$mark" PATH=/usr/bin:/bin HOME="$root/home" XDG_CONFIG_HOME="$root/home/.config" \
		XDG_CACHE_HOME="$root/home/.cache" XDG_RUNTIME_DIR="$run" REPLICANTS_DISPLAY=offscreen "$@"
}
cp -r /usr/share/doc/replicants-dev/examples/replicant "$root/hello"
new_runtime
run_in_home sh -c "cmake -S '$root/hello' -B '$root/hello/build' -G Ninja && cmake --build '$root/hello/build'" \
	>"$root/build.log" 2>&1 || { cat "$root/build.log" >&2; fail "the template does not build against /usr"; }
libdir=/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)
grep -qx "Replicants_DIR:PATH=$libdir/cmake/Replicants" "$root/hello/build/CMakeCache.txt" ||
	fail "the template found another kit: $(grep Replicants_DIR "$root/hello/build/CMakeCache.txt")"
run_in_home "$root/hello/build/HelloReplicant" </dev/null >"$root/output" 2>&1 &
for i in $(seq 100); do
	registered "$run" | grep -qxF "$root/hello/build/HelloReplicant" && break
	sleep 0.1
done
registered "$run" | grep -qxF "$root/hello/build/HelloReplicant" || fail "the template did not run: $(cat "$root/output")"
end_marked
echo "the template built against /usr and ran"

run_in_home sh -c "g++ -o '$root/pkg-config-program' '$source_dir/PkgConfigProgram.cpp' \$(pkg-config --cflags --libs replicants)" \
	>"$root/build.log" 2>&1 || { cat "$root/build.log" >&2; fail "a program of pkg-config alone does not build"; }
[ "$(run_in_home "$root/pkg-config-program" 2>&1)" = "hello from pkg-config" ] || fail "the program of pkg-config alone did not run"
echo "a program of pkg-config alone built against /usr and ran"

dpkg -r "${names[@]}" >"$root/dpkg.log" 2>&1 || { cat "$root/dpkg.log" >&2; fail "dpkg -r failed"; }
[ ! -e /usr/lib/replicants ] && [ ! -e /usr/bin/Skevo ] && [ ! -e /usr/include/replicants ] &&
	[ ! -e "$libdir/libreplicants.so.1" ] || fail "dpkg -r left files behind"
grep -q 'libreplicants\.so\.1 ' <<<"$(ldconfig -p)" && fail "libreplicants.so.1 is still in the loader's cache"
echo "installed with dpkg -i, started from ${#entries[@]} desktop entries, removed with dpkg -r"
