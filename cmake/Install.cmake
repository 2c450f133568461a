# The install layout. Every application lives in one folder with the
# replicant libraries the applications name: a host loads a replicant
# library only from the real folder of the application that made it, and an
# application finds its companions beside itself. A person reaches the
# programs through relative links in bin/, which the platform follows to the
# real folder. The desktop entries and icons go where desktops look.
set(REPLICANTS_INSTALL_APPDIR lib/replicants)
# The platform's shared library and the kit's package files; a package
# build names the multiarch folder (lib/x86_64-linux-gnu), where a cross
# build's pkg-config and the loader look.
set(REPLICANTS_INSTALL_LIBDIR lib CACHE STRING "Where the shared library is installed, under the prefix")
file(RELATIVE_PATH REPLICANTS_APPDIR_TO_LIBDIR /prefix/${REPLICANTS_INSTALL_APPDIR} /prefix/${REPLICANTS_INSTALL_LIBDIR})
string(REGEX REPLACE "/$" "" REPLICANTS_APPDIR_TO_LIBDIR "${REPLICANTS_APPDIR_TO_LIBDIR}")

# install_application(TARGET [COMMAND NAME]): the executable into the
# application folder, and a link to it in bin/, named TARGET or NAME.
function(install_application target)
	cmake_parse_arguments(APP "" "COMMAND" "" ${ARGN})
	if(NOT APP_COMMAND)
		set(APP_COMMAND ${target})
	endif()
	# The platform's library, found from wherever the prefix lies.
	set_property(TARGET ${target} APPEND PROPERTY INSTALL_RPATH "$ORIGIN/${REPLICANTS_APPDIR_TO_LIBDIR}")
	install(TARGETS ${target} RUNTIME DESTINATION ${REPLICANTS_INSTALL_APPDIR})
	set(links ${CMAKE_BINARY_DIR}/install-links)
	file(MAKE_DIRECTORY ${links})
	file(CREATE_LINK ../${REPLICANTS_INSTALL_APPDIR}/${target} ${links}/${APP_COMMAND} SYMBOLIC)
	install(FILES ${links}/${APP_COMMAND} DESTINATION bin)
endfunction()

# install_replicant_library(TARGET): beside the applications.
function(install_replicant_library target)
	set_property(TARGET ${target} APPEND PROPERTY INSTALL_RPATH "$ORIGIN/${REPLICANTS_APPDIR_TO_LIBDIR}")
	install(TARGETS ${target} LIBRARY DESTINATION ${REPLICANTS_INSTALL_APPDIR})
endfunction()

# install_desktop_entry(ENTRY ICON): the desktop entry, and the icon it
# names in every size drawn, from the files ICON-SIZE.png beside the entry.
function(install_desktop_entry entry icon)
	get_filename_component(folder ${entry} DIRECTORY)
	foreach(size 16 32 48 128)
		install(FILES ${folder}/${icon}-${size}.png
			DESTINATION share/icons/hicolor/${size}x${size}/apps RENAME ${icon}.png)
	endforeach()
	install(FILES ${entry} DESTINATION share/applications)
endfunction()
