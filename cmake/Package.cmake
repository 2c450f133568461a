# The Debian package, built with `cpack --config build/CPackConfig.cmake`:
# everything install() puts under the prefix, installed under /usr. Its
# dependencies are read from the executables by dpkg-shlibdeps; the font is
# loaded by name at run time, so it is named here.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME replicants)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Replicants developers")
set(CPACK_PACKAGE_CONTACT "The Replicants developers <replicants@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "replicant inspector and replicant container")
set(CPACK_PACKAGE_DESCRIPTION
	"Skevo looks into a shelf in another running program, lists its replicants and the libraries loaded in that program, and can delete a replicant, copy it into the container, or unload a library. Holdra hosts dropped replicants and keeps them across runs. Demo replicants (a clock and a note) come with them.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION x11)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation2")
include(CPack)
