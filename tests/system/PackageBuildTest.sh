#!/usr/bin/env bash
# Builds the Debian package with CPack into a folder of its own and checks
# what it holds and says: the applications in /usr/lib/replicants with
# links in /usr/bin, the replicant library, the desktop entries and icons,
# a manual page for each command,
# stripped executables that keep their resources, and its dependencies.
set -euo pipefail
build_dir=$1
package_dir=$2
read -r -a applications <<<"$3"

fail() {
	echo "FAILED: $*" >&2
	exit 1
}

rm -rf "$package_dir"
mkdir -p "$package_dir"
cpack --config "$build_dir/CPackConfig.cmake" -B "$package_dir" >"$package_dir/cpack.log" 2>&1 ||
	{ cat "$package_dir/cpack.log" >&2; fail "cpack failed"; }
shopt -s nullglob
packages=("$package_dir"/*.deb)
[ ${#packages[@]} -eq 1 ] || fail "cpack made ${#packages[@]} packages"
package=${packages[0]}

info=$(dpkg-deb --info "$package")
field() { sed -n "s/^ $1: //p" <<<"$info"; }
[ "$(field Package)" = replicants ] || fail "package name $(field Package)"
[ -n "$(field Version)" ] || fail "no version"
[[ "$(field Maintainer)" == *"<replicants@example.org>" ]] || fail "maintainer $(field Maintainer)"
depends=", $(field Depends),"
for dependency in libc6 libstdc++6 libcairo2 libxcb1 libxkbcommon-x11-0 libjpeg62-turbo fonts-liberation2; do
	[[ "$depends" == *", $dependency "* || "$depends" == *", $dependency,"* ]] || fail "Depends lacks $dependency: $depends"
done

contents=$(dpkg-deb --contents "$package")
has() { grep -qE " \./usr/$1( |$)" <<<"$contents" || fail "no /usr/$1 in the package"; }
for pair in "${applications[@]}"; do
	application=${pair%%:*}
	command=${pair#*:}
	has "bin/$command -> \.\./lib/replicants/$application"
	has "lib/replicants/$application"
	has "share/man/man1/$command\.1\.gz"
done
has "lib/replicants/libdemo_replicants\.so"
entries=$(grep -c ' \./usr/share/applications/.*\.desktop$' <<<"$contents" || true)
[ "$entries" -ge 2 ] || fail "$entries desktop entries"
for icon in skevo holdra; do
	has "share/icons/hicolor/48x48/apps/$icon\.png"
done

unpacked=$package_dir/unpacked
dpkg-deb -x "$package" "$unpacked"
for pair in "${applications[@]}"; do
	application=${pair%%:*}
	sections=$(readelf -S -W "$unpacked/usr/lib/replicants/$application")
	# The scripting tool is no application: it carries no resources.
	[ "$application" = scripting ] || grep -q ' \.rsrc ' <<<"$sections" || fail "$application lost its resources"
	grep -q ' \.debug_info ' <<<"$sections" && fail "$application is not stripped"
done
echo "$(basename "$package"): ${#applications[@]} applications, $entries desktop entries; Depends: $(field Depends)"
