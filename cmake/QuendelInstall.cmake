# Install rules: the shared library with its SONAME links, the public headers, a CMake config
# package with an exported quendel::quendel target, and a pkg-config file.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(QUENDEL_CMAKE_DIR "${CMAKE_INSTALL_LIBDIR}/cmake/quendel")

install(TARGETS quendel
  EXPORT quendelTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT devel
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT runtime
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT devel)
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/quendel
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT devel
  FILES_MATCHING PATTERN "*.hpp")
install(EXPORT quendelTargets
  NAMESPACE quendel::
  DESTINATION ${QUENDEL_CMAKE_DIR} COMPONENT devel)

configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/quendelConfig.cmake.in
  ${PROJECT_BINARY_DIR}/quendelConfig.cmake
  INSTALL_DESTINATION ${QUENDEL_CMAKE_DIR})
# Before 1.0 a minor release may break the interface; from 1.0 on the major number decides (the
# same rule as QUENDEL_SOVERSION).
if(PROJECT_VERSION_MAJOR EQUAL 0)
  set(QUENDEL_COMPATIBILITY SameMinorVersion)
else()
  set(QUENDEL_COMPATIBILITY SameMajorVersion)
endif()
write_basic_package_version_file(${PROJECT_BINARY_DIR}/quendelConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY ${QUENDEL_COMPATIBILITY})
install(FILES
  ${PROJECT_BINARY_DIR}/quendelConfig.cmake
  ${PROJECT_BINARY_DIR}/quendelConfigVersion.cmake
  DESTINATION ${QUENDEL_CMAKE_DIR} COMPONENT devel)

# The .pc file names the prefix it is installed under, which `cmake --install --prefix` may change
# after configuration. So the template is filled in twice: everything but the prefix now, into
# quendel.pc.in in the build tree, and the prefix when installing.
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(QUENDEL_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(QUENDEL_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
set(QUENDEL_PC_PREFIX "@QUENDEL_PC_PREFIX@")
configure_file(${PROJECT_SOURCE_DIR}/cmake/quendel.pc.in ${PROJECT_BINARY_DIR}/quendel.pc.in @ONLY)
install(CODE "
  set(QUENDEL_PC_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  configure_file(\"${PROJECT_BINARY_DIR}/quendel.pc.in\"
    \"${PROJECT_BINARY_DIR}/install/quendel.pc\" @ONLY)"
  COMPONENT devel)
install(FILES ${PROJECT_BINARY_DIR}/install/quendel.pc
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT devel)

# The schema compiler and its CMake function, when built.
if(TARGET quendel-gen)
  install(TARGETS quendel-gen EXPORT quendelTargets
    RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT devel)
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/QuendelGenerate.cmake
    DESTINATION ${QUENDEL_CMAKE_DIR} COMPONENT devel)
endif()
