# Real data nobody here wrote: SCAP security content (Debian ssg-debian: source data streams,
# XCCDF 1.2, OVAL 5.11, OCIL 2.0 and CPE dictionaries) and the SCAP schemas (openscap-common),
# bound through classes generated from the data stream schema and every schema it imports.
# scap_test validates, reads, writes back and reads again every document; infoset_equal.py then
# compares each written document with its original.
#
# The packages' files are taken from QUENDEL_SCAP_ROOT (a folder holding usr/share/xml/scap and
# usr/share/openscap, as the packages unpack), else from the installed packages, else both are
# downloaded and unpacked into the build tree (tests/realdata/fetch-scap).
#
# The generated source is large (OVAL's hundreds of derived types): it compiles in one unit, which
# takes minutes and several GB. Under the sanitizers it is left out (QUENDEL_SCAP_TEST OFF).
if(QUENDEL_SANITIZE)
  set(scap_default OFF)
else()
  set(scap_default ON)
endif()
option(QUENDEL_SCAP_TEST "Build and run the SCAP real-data test (a large generated source)"
  ${scap_default})
if(NOT QUENDEL_SCAP_TEST)
  return()
endif()
set(QUENDEL_SCAP_ROOT "" CACHE PATH
  "Folder holding usr/share/xml/scap/ssg/content and usr/share/openscap (empty: installed or fetched)")
set(QUENDEL_SCAP_ONLY "" CACHE STRING
  "The one SCAP document the real-data test takes, by file name (empty: all)")

set(scap_root "${QUENDEL_SCAP_ROOT}")
if(NOT scap_root)
  if(EXISTS /usr/share/xml/scap/ssg/content AND
     EXISTS /usr/share/openscap/schemas/sds/1.3/scap-source-data-stream_1.3.xsd)
    set(scap_root /)
  else()
    set(scap_root ${CMAKE_CURRENT_BINARY_DIR}/scap-packages)
    if(NOT EXISTS ${scap_root}/usr/share/openscap/schemas/sds/1.3/scap-source-data-stream_1.3.xsd)
      message(STATUS "ssg-debian and openscap-common are not installed: fetching them into "
        "${scap_root}")
      execute_process(
        COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/fetch-scap ${scap_root}
        RESULT_VARIABLE fetch_result)
      if(NOT fetch_result EQUAL 0)
        message(WARNING "ssg-debian and openscap-common could not be fetched; realdata_scap will fail")
        add_test(NAME realdata_scap COMMAND ${CMAKE_COMMAND} -E echo
          "ssg-debian or openscap-common is missing: set QUENDEL_SCAP_ROOT")
        set_tests_properties(realdata_scap PROPERTIES FAIL_REGULAR_EXPRESSION "missing")
        return()
      endif()
    endif()
  endif()
endif()
set(scap_content ${scap_root}/usr/share/xml/scap/ssg/content)
set(scap_cpe ${scap_root}/usr/share/openscap/cpe)
set(scap_shipped ${scap_root}/usr/share/openscap/schemas)

# The schemas as shipped, with one reference resolved: common/xml.xsd names the DTD
# "XMLSchema.dtd" beside itself, which the package ships beside xccdf/1.2/xccdf_1.2.xsd only. An
# XML catalog would map its public id to that file; here the shipped DTDs are copied beside
# xml.xsd, unchanged (Xerces-C reads a schema document's external DTD, and the load fails
# without it). Only the trees the data stream schema reaches are staged.
set(scap_schemas ${CMAKE_CURRENT_BINARY_DIR}/scap-schemas)
foreach(tree sds xccdf/1.2 oval/5.11.3 cpe/2.3 ocil/2.0 common)
  get_filename_component(parent ${scap_schemas}/${tree} DIRECTORY)
  file(COPY ${scap_shipped}/${tree} DESTINATION ${parent})
endforeach()
file(COPY ${scap_shipped}/xccdf/1.2/XMLSchema.dtd ${scap_shipped}/xccdf/1.2/datatypes.dtd
  DESTINATION ${scap_schemas}/common)

set(scap_written ${CMAKE_CURRENT_BINARY_DIR}/scap-written)
add_executable(scap_test scap_test.cpp)
# The OVAL schemas of the core and the platforms refer to each other's types: one unit.
quendel_generate(scap_test SCHEMA ${scap_schemas}/sds/1.3/scap-source-data-stream_1.3.xsd
  NAMESPACE scap NAME scap INLINE_IMPORTS)
target_compile_definitions(scap_test PRIVATE
  QUENDEL_SCAP_CONTENT="${scap_content}"
  QUENDEL_SCAP_CPE="${scap_cpe}"
  QUENDEL_SCAP_SCHEMAS="${scap_schemas}"
  QUENDEL_SCAP_WRITTEN="${scap_written}"
  QUENDEL_SCAP_ONLY="${QUENDEL_SCAP_ONLY}")
set_target_properties(scap_test PROPERTIES CXX_STANDARD 17 CXX_STANDARD_REQUIRED ON
  CXX_EXTENSIONS OFF)
target_link_libraries(scap_test PRIVATE quendel::quendel GTest::gtest Threads::Threads)
target_sources(scap_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/parser_environment.cpp)
target_link_libraries(scap_test PRIVATE GTest::gtest_main)
quendel_set_warnings(scap_test)
gtest_discover_tests(scap_test DISCOVERY_TIMEOUT 60 TEST_PREFIX realdata_scap.
  PROPERTIES FIXTURES_SETUP scap_written)

find_package(Python3 3.7 REQUIRED COMPONENTS Interpreter)
foreach(kind_folder_schema
    "datastream|content|sds/1.3/scap-source-data-stream_1.3.xsd"
    "datastream12|content|sds/1.3/scap-source-data-stream_1.3.xsd"
    "xccdf|content|xccdf/1.2/xccdf_1.2.xsd"
    "oval|content|oval/5.11.3/oval-definitions-schema.xsd"
    "ocil|content|ocil/2.0/ocil-2.0.xsd"
    "cpedictionary|content|cpe/2.3/cpe-dictionary_2.3.xsd"
    "openscapcpe|cpe|cpe/2.3/cpe-dictionary_2.3.xsd"
    "openscapcpeoval|cpe|oval/5.11.3/oval-definitions-schema.xsd")
  string(REPLACE "|" ";" fields "${kind_folder_schema}")
  list(GET fields 0 kind)
  list(GET fields 1 folder)
  list(GET fields 2 schema)
  add_test(NAME realdata_scap_${kind}_infoset
    COMMAND Python3::Interpreter ${CMAKE_CURRENT_SOURCE_DIR}/infoset_equal.py
      ${scap_schemas}/${schema} ${scap_${folder}} ${scap_written}/${kind}
      ${scap_written}/${kind}.manifest)
  set_tests_properties(realdata_scap_${kind}_infoset PROPERTIES
    FIXTURES_REQUIRED scap_written)
endforeach()
