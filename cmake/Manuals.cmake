# The manual pages, doc/man/NAME.1, compressed as Debian ships them into
# share/man/man1.
file(GLOB manual_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/doc/man/*.1)
set(manual_pages)
foreach(source IN LISTS manual_sources)
	get_filename_component(name ${source} NAME)
	set(page ${CMAKE_BINARY_DIR}/man/${name}.gz)
	add_custom_command(OUTPUT ${page}
		COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
		COMMAND sh -c "gzip -9 -n -c \"$1\" > \"$2\"" gzip ${source} ${page}
		DEPENDS ${source}
		VERBATIM)
	list(APPEND manual_pages ${page})
endforeach()
add_custom_target(manual_pages ALL DEPENDS ${manual_pages})
# The resource compiler's page goes with the compiler, into the kit.
foreach(page IN LISTS manual_pages)
	get_filename_component(name ${page} NAME)
	if(name STREQUAL "replicants-rc.1.gz")
		install(FILES ${page} DESTINATION share/man/man1 COMPONENT dev)
	else()
		install(FILES ${page} DESTINATION share/man/man1)
	endif()
endforeach()
