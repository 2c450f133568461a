# The kit's reference: Doxygen's HTML from the public headers, the archive
# field tables, the flattened message and the guide, built with the tree
# and installed with the kit (share/doc/replicants-dev/reference/).
find_program(DOXYGEN_PROGRAM doxygen REQUIRED)
set(REFERENCE_OUTPUT ${CMAKE_BINARY_DIR}/reference)
set(REFERENCE_FILTER ${CMAKE_SOURCE_DIR}/docs/reference/filter-comments.sh)
file(GLOB reference_headers CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/platform/include/*.h)
# The pages are read from one folder, as they are installed beside the
# guide, so that a link to another page by its file name finds it there.
set(reference_pages
	${CMAKE_SOURCE_DIR}/platform/app/FlattenedMessage.md
	${CMAKE_SOURCE_DIR}/platform/interface/ArchiveFields.md
	${CMAKE_SOURCE_DIR}/platform/interface/ControlArchiveFields.md
	${CMAKE_SOURCE_DIR}/platform/interface/MenuArchiveFields.md
	${CMAKE_SOURCE_DIR}/docs/writing-replicants.md
	${CMAKE_SOURCE_DIR}/docs/reference/index.md)
set(page_copies)
foreach(page IN LISTS reference_pages)
	get_filename_component(name ${page} NAME)
	list(APPEND page_copies ${REFERENCE_OUTPUT}/pages/${name})
endforeach()
list(JOIN reference_headers " " headers)
list(JOIN page_copies " " pages)
set(REFERENCE_INPUT "${headers} ${pages}")
configure_file(${CMAKE_SOURCE_DIR}/docs/reference/Doxyfile.in ${REFERENCE_OUTPUT}/Doxyfile @ONLY)
add_custom_command(OUTPUT ${REFERENCE_OUTPUT}/html/index.html
	COMMAND ${CMAKE_COMMAND} -E remove_directory ${REFERENCE_OUTPUT}/html ${REFERENCE_OUTPUT}/pages
	COMMAND ${CMAKE_COMMAND} -E make_directory ${REFERENCE_OUTPUT}/pages
	COMMAND ${CMAKE_COMMAND} -E copy ${reference_pages} ${REFERENCE_OUTPUT}/pages
	COMMAND ${DOXYGEN_PROGRAM} ${REFERENCE_OUTPUT}/Doxyfile
	DEPENDS ${reference_headers} ${reference_pages} ${REFERENCE_FILTER} ${REFERENCE_OUTPUT}/Doxyfile
	COMMENT "Writing the kit's reference"
	VERBATIM)
add_custom_target(reference ALL DEPENDS ${REFERENCE_OUTPUT}/html/index.html)
install(DIRECTORY ${REFERENCE_OUTPUT}/html/ DESTINATION share/doc/replicants-dev/reference COMPONENT dev)
