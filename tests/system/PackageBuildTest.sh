#!/usr/bin/env bash
# Builds the Debian packages with CPack into a folder of their own and
# checks what they hold and say. The runtime: the platform's library, the
# applications in /usr/lib/replicants with links in /usr/bin, the replicant
# library, the desktop entries and icons, a manual page for each command,
# stripped executables that keep their resources, and its dependencies. The
# kit for developers: headers, the two package files, replicants-rc, the
# guide and the template, needing the runtime of its version.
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
[ ${#packages[@]} -eq 2 ] || fail "cpack made ${#packages[@]} packages"
package=$(ls "$package_dir"/replicants_*.deb)
dev_package=$(ls "$package_dir"/replicants-dev_*.deb)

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
has "lib/libreplicants\.so\.1 -> libreplicants\.so\.1\.0\.0"
grep -qE ' \./usr/include/' <<<"$contents" && fail "the runtime holds headers"
dpkg-deb --ctrl-tarfile "$package" | tar -xO ./shlibs | grep -qx 'libreplicants 1 replicants (>= [0-9.]*)' ||
	fail "no shlibs entry for libreplicants.so.1"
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
readelf -S -W "$unpacked/usr/lib/libreplicants.so.1.0.0" | grep -q ' \.debug_info ' && fail "the library is not stripped"

dev_info=$(dpkg-deb --info "$dev_package")
[ "$(sed -n 's/^ Package: //p' <<<"$dev_info")" = replicants-dev ] || fail "no replicants-dev package"
[ "$(sed -n 's/^ Depends: //p' <<<"$dev_info")" = "replicants (= $(field Version))" ] ||
	fail "replicants-dev depends on $(sed -n 's/^ Depends: //p' <<<"$dev_info")"
contents=$(dpkg-deb --contents "$dev_package")
for file in include/replicants/View\.h include/replicants/Shelf\.h "lib/libreplicants\.so -> libreplicants\.so\.1" \
	lib/pkgconfig/replicants\.pc lib/cmake/Replicants/ReplicantsConfig\.cmake bin/replicants-rc share/man/man1/replicants-rc\.1\.gz \
	share/doc/replicants-dev/writing-replicants\.md share/doc/replicants-dev/examples/replicant/CMakeLists\.txt; do
	has "$file"
done
grep -qE ' \./usr/lib/replicants/' <<<"$contents" && fail "replicants-dev holds applications"
echo "$(basename "$package"): ${#applications[@]} applications, $entries desktop entries; Depends: $(field Depends)"
echo "$(basename "$dev_package"): $(grep -c ' \./usr/include/replicants/.*\.h$' <<<"$contents") headers, the packages, replicants-rc, the guide and the template"
