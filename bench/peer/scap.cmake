# SCAP source data streams (ssg-debian) through quendel's classes and C++/Tree's, generated from
# the same schemas (openscap-common's, staged by tests/realdata/scap_packages.cmake): built only
# with QUENDEL_SCAP_BENCH, since both sides' generated code for the OVAL schemas takes long to
# compile. Run through bench/peer/scap.
option(QUENDEL_SCAP_BENCH "Build the SCAP data stream benchmark (large generated sources)" OFF)
if(NOT QUENDEL_SCAP_BENCH)
  return()
endif()
include(${PROJECT_SOURCE_DIR}/tests/realdata/scap_packages.cmake)
if(NOT scap_root)
  message(WARNING "ssg-debian and openscap-common could not be had: the SCAP benchmark is left out")
  return()
endif()

# C++/Tree's classes for every schema the data stream schema reaches, each compiled on its own.
# Options: --generate-polymorphic --polymorphic-type-all (OVAL's substitution groups and xsi:type),
# --ordered-type-mixed (XCCDF's XHTML text), --generate-wildcard (XHTML, Dublin Core and
# signatures inside xs:any). C++/Tree cannot open catalog.xsd as shipped (its import of the XML
# namespace names no schemaLocation): the peer gets a copy naming xml.xsd beside it.
set(scap_peer_schemas ${CMAKE_CURRENT_BINARY_DIR}/scap-peer-schemas)
file(COPY ${scap_schemas}/ DESTINATION ${scap_peer_schemas})
file(READ ${scap_schemas}/common/catalog.xsd catalog)
string(REPLACE "<xs:import namespace=\"http://www.w3.org/XML/1998/namespace\"/>"
  "<xs:import namespace=\"http://www.w3.org/XML/1998/namespace\" schemaLocation=\"xml.xsd\"/>"
  catalog "${catalog}")
file(WRITE ${scap_peer_schemas}/common/catalog.xsd "${catalog}")

# The C++ namespaces of C++/Tree's classes: peer_scap::<short name> per target namespace.
set(scap_xsd_options)
foreach(map
    "http://scap.nist.gov/schema/scap/source/1.2=peer_scap::ds"
    "http://checklists.nist.gov/xccdf/1.2=peer_scap::xccdf"
    "http://cpe.mitre.org/dictionary/2.0=peer_scap::cpe_dict"
    "http://cpe.mitre.org/language/2.0=peer_scap::cpe_lang"
    "http://cpe.mitre.org/naming/2.0=peer_scap::cpe_name"
    "http://oval.mitre.org/XMLSchema/oval-common-5=peer_scap::oval"
    "http://oval.mitre.org/XMLSchema/oval-definitions-5=peer_scap::oval_def"
    "http://scap.nist.gov/schema/ocil/2.0=peer_scap::ocil"
    "http://www.w3.org/1999/xlink=peer_scap::xlink"
    "http://www.w3.org/2000/09/xmldsig#=peer_scap::dsig"
    "http://www.w3.org/XML/1998/namespace=peer_scap::xml"
    "urn:oasis:names:tc:entity:xmlns:xml:catalog=peer_scap::cat")
  list(APPEND scap_xsd_options --namespace-map "${map}")
endforeach()
file(GLOB oval_definitions ${scap_peer_schemas}/oval/5.11.3/*-definitions-schema.xsd)
foreach(schema ${oval_definitions})
  get_filename_component(file ${schema} NAME)
  string(REGEX REPLACE "-definitions-schema\\.xsd$" "" platform "${file}")
  string(REPLACE "-" "_" platform "${platform}")
  if(NOT platform STREQUAL "oval")
    list(APPEND scap_xsd_options --namespace-map
      "http://oval.mitre.org/XMLSchema/oval-definitions-5#${platform}=peer_scap::oval_def_${platform}")
  endif()
endforeach()

# C++/Tree accepts the cross-namespace cycles of OVAL's core and platform schemas only with
# --file-per-type: generated here at configure time (the file list is known only then, 1,320
# sources), and compiled in batches of about 130 sources (each batch one unit, the names of the
# per-file static registration objects made unique), as one source per type would take tens of
# minutes.
set(scap_peer ${peer}/scap)
set(scap_xsd_flags --std c++11 --generate-serialization --generate-polymorphic
  --polymorphic-type-all --ordered-type-mixed --generate-wildcard)
if(NOT EXISTS ${scap_peer}/done)
  message(STATUS "xsdcxx: C++/Tree classes for the SCAP schemas into ${scap_peer}")
  file(REMOVE_RECURSE ${scap_peer})
  file(MAKE_DIRECTORY ${scap_peer})
  execute_process(
    COMMAND ${QUENDEL_XSDCXX} cxx-tree ${scap_xsd_flags} --generate-xml-schema
      --output-dir ${scap_peer} xml-schema.xsd
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "xsdcxx failed on the XML Schema namespace")
  endif()
  execute_process(
    COMMAND ${QUENDEL_XSDCXX} cxx-tree ${scap_xsd_flags} --file-per-type
      --extern-xml-schema xml-schema.xsd ${scap_xsd_options} --output-dir ${scap_peer}
      ${scap_peer_schemas}/sds/1.3/scap-source-data-stream_1.3.xsd
    OUTPUT_QUIET ERROR_VARIABLE errors RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "xsdcxx failed on the SCAP schemas: ${errors}")
  endif()
  file(GLOB sources ${scap_peer}/*.cxx)
  list(SORT sources)
  set(batch 0)
  set(count 0)
  set(text "")
  foreach(source ${sources})
    file(READ ${source} code)
    math(EXPR count "${count} + 1")
    foreach(plate type_factory_plate_init type_serializer_plate_init)
      string(REPLACE "${plate}" "${plate}_${count}" code "${code}")
    endforeach()
    string(APPEND text "${code}")
    math(EXPR full "${count} % 130")
    if(full EQUAL 0)
      file(WRITE ${scap_peer}/batch_${batch}.cpp "${text}")
      math(EXPR batch "${batch} + 1")
      set(text "")
    endif()
  endforeach()
  if(NOT text STREQUAL "")
    file(WRITE ${scap_peer}/batch_${batch}.cpp "${text}")
  endif()
  file(WRITE ${scap_peer}/done "")
endif()
file(GLOB scap_peer_batches ${scap_peer}/batch_*.cpp)

add_library(quendel_peer_scap_xsd OBJECT ${scap_peer_batches})
target_include_directories(quendel_peer_scap_xsd SYSTEM PUBLIC ${scap_peer})
target_link_libraries(quendel_peer_scap_xsd PUBLIC XercesC::XercesC)
set_target_properties(quendel_peer_scap_xsd PROPERTIES CXX_STANDARD 17 CXX_STANDARD_REQUIRED ON
  CXX_EXTENSIONS OFF)

# quendel's side: the XCCDF, OCIL and CPE dictionary schemas each generated on their own (with what
# they import), as tests/realdata/scap.cmake takes them; with QUENDEL_SCAP_BENCH_DATASTREAMS the
# data stream schema too, which reaches OVAL's (one unit, INLINE_IMPORTS: OVAL's core and platform
# schemas refer to each other's types), 7.2 MB of source and 3.9 MB of header. Without it the
# data streams and the OVAL definitions are measured on C++/Tree's side alone.
option(QUENDEL_SCAP_BENCH_DATASTREAMS
  "Also quendel's classes of the SCAP data stream schema in the SCAP benchmark (a large source)" OFF)
add_executable(quendel_peer_scap scap_documents.cpp counting_new.cpp ../pairs.cpp
  $<TARGET_OBJECTS:quendel_peer_scap_xsd>)
quendel_generate(quendel_peer_scap SCHEMA ${scap_schemas}/xccdf/1.2/xccdf_1.2.xsd
  NAMESPACE scap_xccdf NAME xccdf INLINE_IMPORTS)
quendel_generate(quendel_peer_scap SCHEMA ${scap_schemas}/ocil/2.0/ocil-2.0.xsd
  NAMESPACE scap_ocil NAME ocil INLINE_IMPORTS)
quendel_generate(quendel_peer_scap SCHEMA ${scap_schemas}/cpe/2.3/cpe-dictionary_2.3.xsd
  NAMESPACE scap_cpe NAME cpe_dictionary INLINE_IMPORTS)
if(QUENDEL_SCAP_BENCH_DATASTREAMS)
  quendel_generate(quendel_peer_scap SCHEMA ${scap_schemas}/sds/1.3/scap-source-data-stream_1.3.xsd
    NAMESPACE scap NAME scap INLINE_IMPORTS)
  target_compile_definitions(quendel_peer_scap PRIVATE QUENDEL_PEER_SCAP_DATASTREAMS)
endif()
target_include_directories(quendel_peer_scap PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/..)
target_include_directories(quendel_peer_scap SYSTEM PRIVATE ${scap_peer})
target_compile_definitions(quendel_peer_scap PRIVATE
  QUENDEL_PEER_SCAP_CONTENT="${scap_content}")
set_target_properties(quendel_peer_scap PROPERTIES CXX_STANDARD 17 CXX_STANDARD_REQUIRED ON
  CXX_EXTENSIONS OFF)
target_link_libraries(quendel_peer_scap PRIVATE quendel::quendel benchmark::benchmark
  XercesC::XercesC Threads::Threads)
quendel_set_warnings(quendel_peer_scap)

# Where bench/peer/scap finds the documents and the staged schemas.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/scap-paths
  "scap_content_dir=${scap_content}\nscap_schemas_dir=${scap_schemas}\n")
