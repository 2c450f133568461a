# replicants_attach_resources(TARGET source.rdef [more.rdef ...])
#
# Compiles resource definitions with the resource compiler (Replicants::rc,
# installed as replicants-rc) and links the result into TARGET as an
# allocated ELF section of its own, ".rsrc", so the resources survive strip
# and install and can be read from the file without running it. The target
# is linked again whenever a source, a file that a source includes with
# `file`, or the compiler changes. Relative sources are read from the
# calling folder. This file is installed with the CMake package Replicants,
# so a program outside this tree attaches its resources the same way.
function(replicants_attach_resources target)
	set(sources)
	foreach(source IN LISTS ARGN)
		get_filename_component(abs ${source} ABSOLUTE)
		list(APPEND sources ${abs})
	endforeach()
	set(blob ${CMAKE_CURRENT_BINARY_DIR}/${target}.rsrc)
	set(depfile ${CMAKE_CURRENT_BINARY_DIR}/${target}.rsrc.d)
	set(object ${CMAKE_CURRENT_BINARY_DIR}/${target}_rsrc.cpp)
	# The compiler lists every file it read in the depfile, included files
	# too.
	add_custom_command(
		OUTPUT ${blob}
		COMMAND Replicants::rc -o ${blob} -d ${depfile} ${sources}
		DEPENDS Replicants::rc ${sources}
		DEPFILE ${depfile}
		WORKING_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}
		COMMENT "Compiling resources of ${target}"
		VERBATIM)
	# A C++ file of one top-level asm statement, so that a program needs no
	# language but its own.
	string(REPLACE "\\" "\\\\\\\\" quoted "${blob}")
	string(REPLACE "\"" "\\\\\\\"" quoted "${quoted}")
	file(GENERATE OUTPUT ${object} CONTENT
"// The compiled resources of ${target}, written by replicants_attach_resources.
__asm__(\".pushsection .rsrc,\\\"a\\\",@progbits\\n\"
	\".balign 16\\n\"
	\".incbin \\\"${quoted}\\\"\\n\"
	\".popsection\\n\");
")
	# The object that includes the blob is rebuilt when the blob changes,
	# which links the target again.
	set_source_files_properties(${object} PROPERTIES OBJECT_DEPENDS ${blob} GENERATED TRUE)
	target_sources(${target} PRIVATE ${object} ${blob})
endfunction()
