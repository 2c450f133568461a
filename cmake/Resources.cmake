# attach_resources(TARGET source.rdef [more.rdef ...])
#
# Compiles resource definitions with the resource compiler (tools/rc) and
# links the result into TARGET as an allocated ELF section of its own,
# ".rsrc", so the resources survive strip and install and can be read from
# the file without running it. The target is linked again whenever a source,
# a file that a source includes with `file`, or the compiler changes.
function(attach_resources target)
	set(sources)
	foreach(source IN LISTS ARGN)
		get_filename_component(abs ${source} ABSOLUTE)
		list(APPEND sources ${abs})
	endforeach()
	set(blob ${CMAKE_CURRENT_BINARY_DIR}/${target}.rsrc)
	set(depfile ${CMAKE_CURRENT_BINARY_DIR}/${target}.rsrc.d)
	set(asm ${CMAKE_CURRENT_BINARY_DIR}/${target}_rsrc.S)
	# rc lists every file it read in the depfile, included files too.
	add_custom_command(
		OUTPUT ${blob}
		COMMAND rc -o ${blob} -d ${depfile} ${sources}
		DEPENDS rc ${sources}
		DEPFILE ${depfile}
		WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
		COMMENT "Compiling resources of ${target}"
		VERBATIM)
	file(GENERATE OUTPUT ${asm} CONTENT
".section .rsrc,\"a\",@progbits
.balign 16
.incbin \"${blob}\"
.section .note.GNU-stack,\"\",@progbits
")
	# The object that includes the blob is rebuilt when the blob changes,
	# which links the target again.
	set_source_files_properties(${asm} PROPERTIES OBJECT_DEPENDS ${blob} GENERATED TRUE)
	target_sources(${target} PRIVATE ${asm} ${blob})
endfunction()
