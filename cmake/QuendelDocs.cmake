# The `docs` target: HTML API reference of the public headers, built with Doxygen when it is
# installed. Nothing else depends on it; without Doxygen the target is simply not there.
find_package(Doxygen QUIET)
if(DOXYGEN_FOUND)
  set(QUENDEL_DOCS_OUTPUT "${PROJECT_BINARY_DIR}/docs")
  configure_file(${PROJECT_SOURCE_DIR}/docs/Doxyfile.in ${PROJECT_BINARY_DIR}/Doxyfile @ONLY)
  file(GLOB quendel_public_headers CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/include/quendel/*.hpp)
  add_custom_command(
    OUTPUT ${QUENDEL_DOCS_OUTPUT}/html/index.html
    COMMAND ${CMAKE_COMMAND} -E make_directory ${QUENDEL_DOCS_OUTPUT}
    COMMAND Doxygen::doxygen ${PROJECT_BINARY_DIR}/Doxyfile
    DEPENDS ${PROJECT_BINARY_DIR}/Doxyfile ${quendel_public_headers}
      ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/docs/doxygen-filter.awk
    COMMENT "API reference (Doxygen) in ${QUENDEL_DOCS_OUTPUT}/html"
    VERBATIM)
  add_custom_target(docs DEPENDS ${QUENDEL_DOCS_OUTPUT}/html/index.html)
endif()
