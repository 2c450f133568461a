# attach_resources(TARGET source.rdef [more.rdef ...])
#
# Compiles resource definitions with the resource compiler and links the
# result into TARGET as an ELF section of its own, so the resources survive
# strip and install and can be read from the file without running it.
function(attach_resources target)
	set(sources)
	foreach(source IN LISTS ARGN)
		get_filename_component(abs ${source} ABSOLUTE)
		list(APPEND sources ${abs})
	endforeach()
	set(blob ${CMAKE_CURRENT_BINARY_DIR}/${target}.rsrc)
	set(asm ${CMAKE_CURRENT_BINARY_DIR}/${target}_rsrc.S)
	add_custom_command(
		OUTPUT ${blob}
		COMMAND rc -o ${blob} ${sources}
		DEPENDS rc ${sources}
		WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
		COMMENT "Compiling resources of ${target}"
		VERBATIM)
	file(GENERATE OUTPUT ${asm} CONTENT
".section .rsrc,\"a\",@progbits
.balign 16
.incbin \"${blob}\"
.section .note.GNU-stack,\"\",@progbits
")
	set_source_files_properties(${asm} PROPERTIES OBJECT_DEPENDS ${blob} GENERATED TRUE)
	target_sources(${target} PRIVATE ${asm})
endfunction()
