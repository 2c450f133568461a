# The Debian packages, built with `cpack --config build/CPackConfig.cmake`:
# everything install() puts under the prefix, installed under /usr, in two
# packages. "replicants" (the install component "runtime") holds the
# platform's shared library and the programs; its dependencies are read from
# the executables by dpkg-shlibdeps, and the font is loaded by name at run
# time, so it is named here. "replicants-dev" (the component "dev") holds
# what a developer builds with: the headers, the pkg-config and CMake
# packages, replicants-rc, the guide and the template; it needs the runtime
# of the same version, which brings everything replicants-rc links.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME replicants)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Replicants developers")
set(CPACK_PACKAGE_CONTACT "The Replicants developers <replicants@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL runtime dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME replicants)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION x11)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
	"replicant inspector and replicant container
 Skevo looks into a shelf in another running program, lists its replicants and the libraries loaded in that program, and can delete a replicant, copy it into the container, or unload a library. Holdra hosts dropped replicants and keeps them across runs. Demo replicants (a clock and a note) come with them, and the platform's shared library, libreplicants.so.1, that they all run on.")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "fonts-liberation2")
# A program built against the library gets its dependency on this package
# from dpkg-shlibdeps.
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")

set(CPACK_DEBIAN_DEV_PACKAGE_NAME replicants-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEV_DESCRIPTION
	"development kit for replicant programs
 The headers, the pkg-config module and the CMake package of the replicants platform, the resource compiler replicants-rc, a guide to writing a replicant and a template program with a replicant of its own.")
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "replicants (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEV_PACKAGE_SUGGESTS "cmake, pkg-config, g++")
include(CPack)
