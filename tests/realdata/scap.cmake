# Real data nobody here wrote: SCAP security content (Debian ssg-debian: source data streams,
# XCCDF 1.2, OVAL 5.11, OCIL 2.0 and CPE dictionaries) and the SCAP schemas (openscap-common),
# bound through classes generated from the data stream schema and every schema it imports.
# scap_test validates, reads, writes back and reads again every document; infoset_equal.py then
# compares each written document with its original.
# The packages are found, fetched and staged by scap_packages.cmake.
#
# The XCCDF, OCIL and CPE dictionary schemas are each generated on their own (with what they
# import) and compile in seconds. The data stream schema reaches OVAL's too, whose hundreds of
# derived types make a generated source (one unit, --inline-imports: OVAL's core and platform
# schemas refer to each other's types) that does not yet compile in reasonable memory: the data
# streams and OVAL documents are taken only with QUENDEL_SCAP_DATASTREAMS. Under the sanitizers
# the test is left out by default: quendel-gen, built with them, loses 140 bytes to LeakSanitizer
# on a schema document naming an external DTD (common/xml.xsd does), which fails the generation.
if(QUENDEL_SANITIZE)
  set(scap_default OFF)
else()
  set(scap_default ON)
endif()
option(QUENDEL_SCAP_TEST "Build and run the SCAP real-data test" ${scap_default})
option(QUENDEL_SCAP_DATASTREAMS
  "Also the SCAP data streams and OVAL definitions (generated sources of 7 MB)" OFF)
option(QUENDEL_SCAP_STRICT
  "Also the SCAP kinds whose documents need what the classes cannot do yet (skipped otherwise)" OFF)
if(NOT QUENDEL_SCAP_TEST)
  return()
endif()
set(QUENDEL_SCAP_ONLY "" CACHE STRING
  "The one SCAP document the real-data test takes, by file name (empty: all)")

include(${CMAKE_CURRENT_SOURCE_DIR}/scap_packages.cmake)
if(NOT scap_root)
  message(WARNING "ssg-debian and openscap-common could not be fetched; realdata_scap will fail")
  add_test(NAME realdata_scap COMMAND ${CMAKE_COMMAND} -E echo
    "ssg-debian or openscap-common is missing: set QUENDEL_SCAP_ROOT")
  set_tests_properties(realdata_scap PROPERTIES FAIL_REGULAR_EXPRESSION "missing")
  return()
endif()

set(scap_written ${CMAKE_CURRENT_BINARY_DIR}/scap-written)
add_executable(scap_test scap_test.cpp)
quendel_generate(scap_test SCHEMA ${scap_schemas}/xccdf/1.2/xccdf_1.2.xsd
  NAMESPACE scap_xccdf NAME xccdf INLINE_IMPORTS)
quendel_generate(scap_test SCHEMA ${scap_schemas}/ocil/2.0/ocil-2.0.xsd
  NAMESPACE scap_ocil NAME ocil INLINE_IMPORTS)
quendel_generate(scap_test SCHEMA ${scap_schemas}/cpe/2.3/cpe-dictionary_2.3.xsd
  NAMESPACE scap_cpe NAME cpe_dictionary INLINE_IMPORTS)
set(scap_kinds
  "xccdf|content|xccdf/1.2/xccdf_1.2.xsd"
  "ocil|content|ocil/2.0/ocil-2.0.xsd"
  "cpedictionary|content|cpe/2.3/cpe-dictionary_2.3.xsd"
  "openscapcpe|cpe|cpe/2.3/cpe-dictionary_2.3.xsd")
if(QUENDEL_SCAP_DATASTREAMS)
  # The OVAL schemas of the core and the platforms refer to each other's types: one unit, its
  # 3,300 classes spread over 8 sources, with document functions for the two documents taken
  # (not for each of OVAL's 1,400 global elements), each compiled without optimisation or debug
  # information: the test's time goes into parsing, and a part then needs 0.8 to 2.9 GB.
  set(scap_parts 8)
  quendel_generate(scap_test SCHEMA ${scap_schemas}/sds/1.3/scap-source-data-stream_1.3.xsd
    NAMESPACE scap NAME scap INLINE_IMPORTS SOURCES ${scap_parts}
    OPTIONS --root data-stream-collection --root oval_definitions)
  set(scap_sources ${CMAKE_CURRENT_BINARY_DIR}/quendel_generated/scap_test/scap.cpp)
  foreach(part RANGE 2 ${scap_parts})
    list(APPEND scap_sources ${CMAKE_CURRENT_BINARY_DIR}/quendel_generated/scap_test/scap-${part}.cpp)
  endforeach()
  set_source_files_properties(${scap_sources}
    TARGET_DIRECTORY scap_test PROPERTIES COMPILE_OPTIONS "-O0;-g0")
  target_compile_definitions(scap_test PRIVATE QUENDEL_SCAP_DATASTREAMS)
  list(APPEND scap_kinds
    "datastream|content|sds/1.3/scap-source-data-stream_1.3.xsd"
    "datastream12|content|sds/1.3/scap-source-data-stream_1.3.xsd"
    "oval|content|oval/5.11.3/oval-definitions-schema.xsd"
    "openscapcpeoval|cpe|oval/5.11.3/oval-definitions-schema.xsd")
endif()
if(QUENDEL_SCAP_STRICT)
  target_compile_definitions(scap_test PRIVATE QUENDEL_SCAP_STRICT)
endif()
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
foreach(kind_folder_schema ${scap_kinds})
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
