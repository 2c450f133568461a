# The Debian packages, built by scripts/build-package (a build tree of their
# own with the hardened flags of dpkg-buildflags, then CPack): everything
# install() puts under the prefix, installed under /usr, in three packages.
# "libreplicants1" (the install component "library") holds the platform's
# shared library, named for its soname as Debian names library packages, so
# that a later libreplicants2 can be installed beside it. "replicants" (the
# component "runtime") holds the programs, the demo replicants, the desktop
# entries and the manual pages; the font is loaded by name at run time, so
# it is named here. "replicants-dev" (the component "dev") holds what a
# developer builds with: the headers, the pkg-config and CMake packages,
# replicants-rc, the guide and the template. Every package carries the
# copyright file and the changelog Debian asks for, and the dependencies
# dpkg-shlibdeps reads from its binaries (cmake/package/Depends.cmake).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME replicants)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Replicants developers")
set(CPACK_PACKAGE_CONTACT "The Replicants developers <replicants@example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL library runtime dev)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SOURCE replicants)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_LIBRARY_PACKAGE_NAME libreplicants1)
set(CPACK_DEBIAN_LIBRARY_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_LIBRARY_DESCRIPTION
	"shared library of the replicants platform
The application, interface, storage and translation kits that replicant
programs such as Skevo and Holdra run on: loopers and messages between
programs, windows and views drawn on X11, shelves that hold replicants,
archives, resources and add-ons.")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME replicants)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION x11)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION
	"replicant inspector and replicant container
Skevo looks into a shelf in another running program, lists its replicants
and the libraries loaded in that program, and can delete a replicant, copy
it into the container, or unload a library. Holdra hosts dropped replicants
and keeps them across runs. A desk bar and a desktop that hold replicants,
demo replicants (a clock and a note) and the scripting tool come with them.")
set(CPACK_DEBIAN_DEV_PACKAGE_NAME replicants-dev)
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEV_DESCRIPTION
	"development kit for replicant programs
The headers, the pkg-config module and the CMake package of the replicants
platform, the resource compiler replicants-rc, a guide to writing a
replicant and a template program with a replicant of its own.")

# Each package's own dependencies; cmake/package/Depends.cmake adds those of
# its binaries. The programs and the kit need the library of their own
# version; the kit's template runs its replicant in the installed container.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "libreplicants1 (= ${PROJECT_VERSION}), fonts-liberation2")
set(CPACK_DEBIAN_DEV_PACKAGE_DEPENDS "libreplicants1 (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEV_PACKAGE_RECOMMENDS "replicants (= ${PROJECT_VERSION})")
set(CPACK_DEBIAN_DEV_PACKAGE_SUGGESTS "cmake, pkg-config, g++")
set(REPLICANTS_PACKAGE_COMPONENTS library:libreplicants1 runtime:replicants dev:replicants-dev)
configure_file(${CMAKE_CURRENT_LIST_DIR}/package/Depends.cmake.in ${CMAKE_BINARY_DIR}/package/Depends.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/package/Depends.cmake)

# A program built against the library depends on libreplicants1 through
# this shlibs entry, and the loader's cache is refreshed by a trigger rather
# than by maintainer scripts.
file(WRITE ${CMAKE_BINARY_DIR}/package/library/shlibs
	"libreplicants ${PROJECT_VERSION_MAJOR} libreplicants1 (>= ${PROJECT_VERSION})\n")
file(WRITE ${CMAKE_BINARY_DIR}/package/library/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_LIBRARY_PACKAGE_CONTROL_EXTRA
	${CMAKE_BINARY_DIR}/package/library/shlibs ${CMAKE_BINARY_DIR}/package/library/triggers)

# The copyright file says what LICENSE says, in Debian's machine-readable
# form.
file(READ ${CMAKE_SOURCE_DIR}/LICENSE licence)
if(NOT licence MATCHES "Copyright \\(c\\) ([^\n]+)\n\n(.*[^\n])\n*$")
	message(FATAL_ERROR "LICENSE: no copyright line followed by the licence")
endif()
set(REPLICANTS_COPYRIGHT "${CMAKE_MATCH_1}")
string(REPLACE "\n\n" "\n.\n" text "${CMAKE_MATCH_2}")
string(REPLACE "\n" "\n " text "${text}")
set(REPLICANTS_LICENCE_TEXT " ${text}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/package/copyright.in ${CMAKE_BINARY_DIR}/package/copyright @ONLY)

# The changelog is Debian's, for a package made here from its own sources (a
# native one, so changelog.gz); its latest entry is the project's version.
set(changelog ${CMAKE_CURRENT_LIST_DIR}/package/changelog)
file(STRINGS ${changelog} latest LIMIT_COUNT 1)
if(NOT latest MATCHES "^replicants \\(${PROJECT_VERSION}\\) ")
	message(FATAL_ERROR "cmake/package/changelog: the latest entry is not ${PROJECT_VERSION}: ${latest}")
endif()
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/package/changelog.gz
	COMMAND sh -c "gzip -9 -n -c \"$1\" > \"$2\"" gzip ${changelog} ${CMAKE_BINARY_DIR}/package/changelog.gz
	DEPENDS ${changelog}
	VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/package/changelog.gz)

foreach(pair IN LISTS REPLICANTS_PACKAGE_COMPONENTS)
	string(REPLACE ":" ";" pair ${pair})
	list(GET pair 0 component)
	list(GET pair 1 package)
	install(FILES ${CMAKE_BINARY_DIR}/package/copyright ${CMAKE_BINARY_DIR}/package/changelog.gz
		DESTINATION share/doc/${package} COMPONENT ${component})
	if(EXISTS ${CMAKE_CURRENT_LIST_DIR}/package/${package}.overrides)
		install(FILES ${CMAKE_CURRENT_LIST_DIR}/package/${package}.overrides
			DESTINATION share/lintian/overrides RENAME ${package} COMPONENT ${component})
	endif()
endforeach()
include(CPack)
