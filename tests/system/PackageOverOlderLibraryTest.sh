#!/usr/bin/env bash
# The packages made again, by CPack on PackageBuildTest's tree, on a machine
# where an older libreplicants1 is installed: no package's relations name
# the package itself, the programs and the kit still need the library of
# their own version, nothing needs the older one, and lintian finds no
# error or warning. The older package is installed with dpkg only inside a
# mount namespace of the test's own, over an overlay of /usr and of dpkg's
# database, so the machine itself never sees it. Needs root.
set -euo pipefail
build_dir=$1
package_dir=$2
readonly skip=77

fail() {
	echo "FAILED: $*" >&2
	exit 1
}

[ "$(id -u)" -eq 0 ] || { echo "skipped: installing a package, even in a namespace of its own, needs root"; exit $skip; }
shopt -s nullglob
built=("$package_dir"/libreplicants1_*.deb)
[ ${#built[@]} -eq 1 ] || fail "no library package in $package_dir"

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT

# The older library: this one's files under an older version, with its
# shlibs entry and no trigger, so that installing it runs nothing.
old=$root/old
dpkg-deb -R "${built[0]}" "$old"
rm -f "$old/DEBIAN/triggers"
sed -i 's/^Version: .*/Version: 0.9.0/' "$old/DEBIAN/control"
sed -i 's/(>= [^)]*)/(>= 0.9.0)/' "$old/DEBIAN/shlibs"
dpkg-deb --root-owner-group -b "$old" "$root/libreplicants1_0.9.0.deb" >/dev/null

inside() {
	set -euo pipefail
	for folder in /usr /var/lib/dpkg; do
		local layer=$root/layers$folder
		mkdir -p "$layer/upper" "$layer/work"
		mount -t overlay overlay -o "lowerdir=$folder,upperdir=$layer/upper,workdir=$layer/work" "$folder"
	done
	dpkg --log=/dev/null -i "$root/libreplicants1_0.9.0.deb" >/dev/null
	[ "$(dpkg-query -W -f='${Version}' libreplicants1)" = 0.9.0 ] || fail "the older library is not installed"
	cpack --config "$build_dir/CPackConfig.cmake" -B "$root/packages" >"$root/cpack.log" 2>&1 ||
		{ tail -n 30 "$root/cpack.log" >&2; fail "cpack failed"; }
}
# The layers live on a file system of their own: an overlay takes no upper
# layer on another overlay.
mkdir -p "$root/layers"
mount -t tmpfs tmpfs "$root/layers" 2>/dev/null && umount "$root/layers" ||
	{ echo "skipped: this machine mounts no file system"; exit $skip; }
export root build_dir
export -f inside fail
unshare --mount --propagation private bash -c 'mount -t tmpfs tmpfs "$root/layers" && inside' ||
	fail "the packages were not made beside the older library"

packages=("$root/packages"/*.deb)
[ ${#packages[@]} -eq 3 ] || fail "cpack made ${#packages[@]} packages"
version=$(dpkg-deb --field "${built[0]}" Version)
for package_file in "${packages[@]}"; do
	name=$(dpkg-deb --field "$package_file" Package)
	for field in Depends Recommends Suggests Pre-Depends; do
		relations=", $(dpkg-deb --field "$package_file" "$field"),"
		[[ "$relations" == *", $name "* || "$relations" == *", $name,"* ]] && fail "$name: $field names itself: $relations"
		[[ "$relations" == *"0.9.0"* ]] && fail "$name: $field names the older library: $relations"
	done
	echo "$name: Depends: $(dpkg-deb --field "$package_file" Depends)"
done
for name in replicants replicants-dev; do
	depends=$(dpkg-deb --field "$root/packages/${name}_"*.deb Depends)
	[[ ", $depends," == *", libreplicants1 (= $version),"* ]] || fail "$name does not need libreplicants1 $version: $depends"
done
lintian_report=$(lintian --fail-on error,warning --no-cfg "${packages[@]}" 2>&1) ||
	{ echo "$lintian_report" >&2; fail "lintian"; }
grep -E '^[EW]: ' <<<"$lintian_report" && fail "lintian: $lintian_report"
echo "made beside libreplicants1 0.9.0: no package names itself; lintian: no error, no warning"
