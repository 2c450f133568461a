# The platform as a kit for programs outside this tree: the shared library,
# the public headers in include/replicants/, the pkg-config module
# "replicants", the CMake package "Replicants" (Replicants::platform,
# Replicants::rc and replicants_attach_resources), the resource compiler as
# replicants-rc, the guide and the template. The library is the install
# component "library" (the package libreplicants1); the rest is the
# developers' (the component "dev", the package replicants-dev).
include(CMakePackageConfigHelpers)

set(REPLICANTS_INSTALL_INCLUDEDIR include/replicants)
set(REPLICANTS_INSTALL_CMAKEDIR ${REPLICANTS_INSTALL_LIBDIR}/cmake/Replicants)
set(REPLICANTS_INSTALL_DOCDIR share/doc/replicants-dev)

install(TARGETS platform EXPORT ReplicantsTargets
	LIBRARY DESTINATION ${REPLICANTS_INSTALL_LIBDIR} COMPONENT library NAMELINK_COMPONENT dev)
# The accessibility bridge, a module the library loads from its own folder
# beside it; it goes with the library, so every program has it.
install(TARGETS accessibility_module LIBRARY DESTINATION ${REPLICANTS_INSTALL_LIBDIR}/replicants COMPONENT library)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/platform/include/ DESTINATION ${REPLICANTS_INSTALL_INCLUDEDIR}
	COMPONENT dev FILES_MATCHING PATTERN "*.h")
set_target_properties(rc PROPERTIES INSTALL_RPATH "$ORIGIN/../${REPLICANTS_INSTALL_LIBDIR}")
install(TARGETS rc EXPORT ReplicantsTargets RUNTIME DESTINATION bin COMPONENT dev)

install(EXPORT ReplicantsTargets NAMESPACE Replicants:: DESTINATION ${REPLICANTS_INSTALL_CMAKEDIR} COMPONENT dev)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/kit/ReplicantsConfig.cmake.in
	${CMAKE_CURRENT_BINARY_DIR}/kit/ReplicantsConfig.cmake INSTALL_DESTINATION ${REPLICANTS_INSTALL_CMAKEDIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/kit/ReplicantsConfigVersion.cmake
	COMPATIBILITY SameMajorVersion)
install(FILES
	${CMAKE_CURRENT_BINARY_DIR}/kit/ReplicantsConfig.cmake
	${CMAKE_CURRENT_BINARY_DIR}/kit/ReplicantsConfigVersion.cmake
	${CMAKE_CURRENT_LIST_DIR}/Resources.cmake
	DESTINATION ${REPLICANTS_INSTALL_CMAKEDIR} COMPONENT dev)

# What an executable shows of its own, for instantiate_object.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/kit/executable-exports.list DESTINATION share/replicants COMPONENT dev)
# The module names the prefix it is installed under, plainly, so that
# pkg-config prints plain paths: the prefix goes in when it is known, at
# install time (the package's /usr, or --prefix).
set(REPLICANTS_PC_PREFIX "@prefix@")
configure_file(${CMAKE_CURRENT_LIST_DIR}/kit/replicants.pc.in ${CMAKE_CURRENT_BINARY_DIR}/kit/replicants.pc.in @ONLY)
install(CODE "
	set(prefix \"\${CMAKE_INSTALL_PREFIX}\")
	configure_file(\"${CMAKE_CURRENT_BINARY_DIR}/kit/replicants.pc.in\" \"${CMAKE_CURRENT_BINARY_DIR}/kit/replicants.pc\" @ONLY)
	file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${REPLICANTS_INSTALL_LIBDIR}/pkgconfig\" TYPE FILE
		FILES \"${CMAKE_CURRENT_BINARY_DIR}/kit/replicants.pc\")
" COMPONENT dev)

# The guide, and the pages it links to, as they stand in the reference
# (cmake/Reference.cmake) too.
install(FILES ${CMAKE_SOURCE_DIR}/docs/writing-replicants.md ${CMAKE_SOURCE_DIR}/platform/interface/ArchiveFields.md
	${CMAKE_SOURCE_DIR}/platform/interface/ControlArchiveFields.md
	${CMAKE_SOURCE_DIR}/platform/interface/MenuArchiveFields.md ${CMAKE_SOURCE_DIR}/platform/app/FlattenedMessage.md
	DESTINATION ${REPLICANTS_INSTALL_DOCDIR} COMPONENT dev)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/replicant DESTINATION ${REPLICANTS_INSTALL_DOCDIR}/examples
	COMPONENT dev)
