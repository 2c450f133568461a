# The install layout. Every application lives in one folder with the
# replicant libraries the applications name: a host loads a replicant
# library only from the real folder of the application that made it, and an
# application finds its companions beside itself. A person reaches the
# programs through relative links in bin/, which the platform follows to the
# real folder. The desktop entries and icons go where desktops look.
set(REPLICANTS_INSTALL_APPDIR lib/replicants)

# install_application(TARGET): the executable into the application folder,
# and a link to it in bin/.
function(install_application target)
	# The platform's library lies in the folder above.
	set_property(TARGET ${target} APPEND PROPERTY INSTALL_RPATH "$ORIGIN/..")
	install(TARGETS ${target} RUNTIME DESTINATION ${REPLICANTS_INSTALL_APPDIR})
	set(links ${CMAKE_BINARY_DIR}/install-links)
	file(MAKE_DIRECTORY ${links})
	file(CREATE_LINK ../${REPLICANTS_INSTALL_APPDIR}/${target} ${links}/${target} SYMBOLIC)
	install(FILES ${links}/${target} DESTINATION bin)
endfunction()

# install_replicant_library(TARGET): beside the applications.
function(install_replicant_library target)
	set_property(TARGET ${target} APPEND PROPERTY INSTALL_RPATH "$ORIGIN/..")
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
