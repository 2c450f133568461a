#!/usr/bin/env bash
# Builds the Debian packages as scripts/build-package does (a build tree of
# their own, with dpkg-buildflags' hardened flags) and checks what they hold
# and say. The library's package: libreplicants.so.1 in the multiarch
# folder, its shlibs entry and the ldconfig trigger. The runtime: the
# applications in /usr/lib/replicants with links in /usr/bin, the replicant
# library, the desktop entries and icons, a manual page for each command,
# stripped executables that keep their resources, and its dependencies. The
# kit for developers: headers, the two package files, replicants-rc, the
# guide and the template, needing the library of its version. Every binary
# is hardened, and lintian finds neither an error nor a warning, nor a
# hardening feature missing.
set -euo pipefail
source_dir=$1
build_dir=$2
package_dir=$3
read -r -a applications <<<"$4"

fail() {
	echo "FAILED: $*" >&2
	exit 1
}

"$source_dir/scripts/build-package" "$build_dir" "$package_dir" >"$build_dir.log" 2>&1 ||
	{ tail -n 50 "$build_dir.log" >&2; fail "scripts/build-package failed"; }
shopt -s nullglob
packages=("$package_dir"/*.deb)
[ ${#packages[@]} -eq 3 ] || fail "cpack made ${#packages[@]} packages"
library_package=$(ls "$package_dir"/libreplicants1_*.deb)
package=$(ls "$package_dir"/replicants_*.deb)
dev_package=$(ls "$package_dir"/replicants-dev_*.deb)
libdir=lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)

info=$(dpkg-deb --info "$package")
field() { sed -n "s/^ $1: //p" <<<"$info"; }
[ "$(field Package)" = replicants ] || fail "package name $(field Package)"
[ -n "$(field Version)" ] || fail "no version"
[[ "$(field Maintainer)" == *"<replicants@example.org>" ]] || fail "maintainer $(field Maintainer)"
# Depends: the package's own, and those dpkg-shlibdeps reads from its
# binaries.
depends_on() {
	local depends=", $1,"
	shift
	for dependency in "$@"; do
		[[ "$depends" == *", $dependency "* || "$depends" == *", $dependency,"* ]] || fail "Depends lacks $dependency: $depends"
	done
}
depends_on "$(field Depends)" libc6 libstdc++6 fonts-liberation2 "libreplicants1 (= $(field Version))"
library_info=$(dpkg-deb --info "$library_package")
depends_on "$(sed -n 's/^ Depends: //p' <<<"$library_info")" libc6 libstdc++6 libcairo2 libxcb1 libxkbcommon-x11-0 libjpeg62-turbo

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
grep -qE ' \./usr/include/' <<<"$contents" && fail "the runtime holds headers"
grep -q 'libreplicants\.so' <<<"$contents" && fail "the runtime holds the library"
entries=$(grep -c ' \./usr/share/applications/.*\.desktop$' <<<"$contents" || true)
[ "$entries" -ge 2 ] || fail "$entries desktop entries"
for icon in skevo holdra; do
	has "share/icons/hicolor/48x48/apps/$icon\.png"
done

# The library's package: the library, its shlibs entry, and a trigger in
# place of maintainer scripts that call ldconfig.
contents=$(dpkg-deb --contents "$library_package")
has "$libdir/libreplicants\.so\.1 -> libreplicants\.so\.1\.0\.0"
has "$libdir/libreplicants\.so\.1\.0\.0"
# The accessibility bridge goes with the library, and what it links with it.
has "$libdir/replicants/libreplicants-accessibility\.so"
depends_on "$(sed -n 's/^ Depends: //p' <<<"$library_info")" libatk-bridge2.0-0 libdbus-1-3
dpkg-deb --ctrl-tarfile "$library_package" | tar -xO ./shlibs | grep -qx 'libreplicants 1 libreplicants1 (>= [0-9.]*)' ||
	fail "no shlibs entry for libreplicants.so.1"
dpkg-deb --ctrl-tarfile "$library_package" | tar -xO ./triggers | grep -qx 'activate-noawait ldconfig' ||
	fail "no ldconfig trigger"
for package_file in "${packages[@]}"; do
	scripts=$(dpkg-deb --ctrl-tarfile "$package_file" | tar -t | grep -E '/(pre|post)(inst|rm)$' || true)
	[ -z "$scripts" ] || fail "$(basename "$package_file") has maintainer scripts: $scripts"
done

unpacked=$package_dir/unpacked
for package_file in "${packages[@]}"; do
	dpkg-deb -x "$package_file" "$unpacked"
done
for pair in "${applications[@]}"; do
	application=${pair%%:*}
	sections=$(readelf -S -W "$unpacked/usr/lib/replicants/$application")
	# The scripting tool is no application: it carries no resources.
	[ "$application" = scripting ] || grep -q ' \.rsrc ' <<<"$sections" || fail "$application lost its resources"
	grep -q ' \.debug_info ' <<<"$sections" && fail "$application is not stripped"
done
grep -q ' \.debug_info ' <<<"$(readelf -S -W "$unpacked/usr/$libdir/libreplicants.so.1.0.0")" && fail "the library is not stripped"
# The library shows its API, and of its private side only what the shipped
# programs use; no instance of a standard-library template.
symbols=$(objdump -T "$unpacked/usr/$libdir/libreplicants.so.1.0.0" | grep -v '\*UND\*')
unlisted=$(awk 'NF > 2 && $(NF-1) == "REPLICANTS_PRIVATE_1" && $NF ~ /^_Z/ { print $NF }' <<<"$symbols" |
	grep -vxF -f <(grep '^_Z' "$source_dir/platform/abi/private-symbols") || true)
[ -z "$unlisted" ] || fail "the library shows private symbols no shipped program uses: $unlisted"
grep -qE ' (_ZNSt|_ZNKSt|_ZSt|_ZTVSt|_ZTISt|_ZTSSt|_ZN9__gnu_cxx)' <<<"$symbols" && fail "the library shows a standard-library instance"

# Hardened: every binary is position independent (executables PIE), has
# its relocations read-only after they are bound at start (relro and
# bind-now) and calls the stack protector's check; those that call a libc
# function with a checked form call the checked one (lintian's
# hardening-no-fortify-functions, below).
mapfile -t binaries < <(find "$unpacked" -type f -exec sh -c 'head -c 4 "$1" | grep -q "^.ELF"' sh {} \; -print | sort)
[ ${#binaries[@]} -ge $((${#applications[@]} + 3)) ] || fail "only ${#binaries[@]} binaries in the packages"
for binary in "${binaries[@]}"; do
	name=${binary#"$unpacked"}
	[ "$(readelf -h -W "$binary" | sed -n 's/^ *Type: *\([A-Z]*\).*/\1/p')" = DYN ] || fail "$name is not position independent"
	dynamic=$(readelf -d -W "$binary")
	if [[ "$name" == */bin/* || "$name" == /usr/lib/replicants/[A-Z]* || "$name" == */scripting ]]; then
		grep -qE 'FLAGS_1.* PIE' <<<"$dynamic" || fail "$name is not a PIE"
	fi
	grep -qE 'BIND_NOW|FLAGS_1.* NOW' <<<"$dynamic" || fail "$name is not linked -z now"
	grep -q GNU_RELRO <<<"$(readelf -l -W "$binary")" || fail "$name is not linked -z relro"
	grep -q ' __stack_chk_fail' <<<"$(readelf --dyn-syms -W "$binary")" || fail "$name has no stack protector"
done

# lintian, as a Debian archive checks a package: no error, no warning, and
# no hardening hint either; a tag overridden must say why beside it.
lintian_report=$(lintian --display-info --fail-on error,warning --no-cfg "${packages[@]}" 2>&1) ||
	{ echo "$lintian_report" >&2; fail "lintian"; }
grep -E '^[EW]: |^I: .*hardening-' <<<"$lintian_report" && fail "lintian: $lintian_report"
for package_file in "${packages[@]}"; do
	{ dpkg-deb --fsys-tarfile "$package_file" | tar -xO --wildcards './usr/share/lintian/overrides/*' 2>/dev/null || true; } |
		awk '/^#/ { reason = 1; next } /^[^ ]/ && !reason { exit 1 } { reason = 0 }' ||
		fail "$(basename "$package_file") overrides a lintian tag without a reason"
done
for package_file in "${packages[@]}"; do
	name=$(dpkg-deb --field "$package_file" Package)
	contents=$(dpkg-deb --contents "$package_file")
	has "share/doc/$name/copyright"
	has "share/doc/$name/changelog\.gz"
	grep -qx 'License: Expat' "$unpacked/usr/share/doc/$name/copyright" || fail "$name: the copyright file names no MIT licence"
	grep -qF "$(sed -n 's/^Copyright (c) //p' "$source_dir/LICENSE")" "$unpacked/usr/share/doc/$name/copyright" ||
		fail "$name: the copyright file says another copyright than LICENSE"
done

dev_info=$(dpkg-deb --info "$dev_package")
[ "$(sed -n 's/^ Package: //p' <<<"$dev_info")" = replicants-dev ] || fail "no replicants-dev package"
depends_on "$(sed -n 's/^ Depends: //p' <<<"$dev_info")" "libreplicants1 (= $(field Version))" libc6
[ "$(sed -n 's/^ Recommends: //p' <<<"$dev_info")" = "replicants (= $(field Version))" ] ||
	fail "replicants-dev recommends $(sed -n 's/^ Recommends: //p' <<<"$dev_info")"
contents=$(dpkg-deb --contents "$dev_package")
for file in include/replicants/View\.h include/replicants/Shelf\.h "$libdir/libreplicants\.so -> libreplicants\.so\.1" \
	"$libdir/pkgconfig/replicants\.pc" "$libdir/cmake/Replicants/ReplicantsConfig\.cmake" bin/replicants-rc \
	share/man/man1/replicants-rc\.1\.gz share/doc/replicants-dev/writing-replicants\.md \
	share/doc/replicants-dev/examples/replicant/CMakeLists\.txt share/doc/replicants-dev/reference/index\.html \
	share/doc/replicants-dev/reference/classBView\.html share/doc/replicants-dev/reference/md_ArchiveFields\.html \
	share/doc/replicants-dev/reference/md_FlattenedMessage\.html share/doc/replicants-dev/FlattenedMessage\.md; do
	has "$file"
done
grep -qE ' \./usr/lib/replicants/' <<<"$contents" && fail "replicants-dev holds applications"
# pkg-config prints plain paths under /usr.
grep -qx 'prefix=/usr' "$unpacked/usr/$libdir/pkgconfig/replicants.pc" ||
	fail "the pkg-config module names no plain prefix: $(head -n 1 "$unpacked/usr/$libdir/pkgconfig/replicants.pc")"
echo "$(basename "$library_package"): the library; Depends: $(sed -n 's/^ Depends: //p' <<<"$library_info")"
echo "$(basename "$package"): ${#applications[@]} applications, $entries desktop entries; Depends: $(field Depends)"
echo "$(basename "$dev_package"): $(grep -c ' \./usr/include/replicants/.*\.h$' <<<"$contents") headers, the packages, replicants-rc, the guide, the template and the reference"
echo "lintian: no error, no warning; every binary hardened"
