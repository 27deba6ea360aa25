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

file(GLOB oval_definitions ${scap_peer_schemas}/oval/5.11.3/*definitions-schema.xsd)
set(scap_peer_inputs
  ${scap_peer_schemas}/sds/1.3/scap-source-data-stream_1.3.xsd
  ${scap_peer_schemas}/xccdf/1.2/xccdf_1.2.xsd
  ${scap_peer_schemas}/xccdf/1.2/cpe-language_2.3.xsd
  ${scap_peer_schemas}/cpe/2.3/cpe-dictionary_2.3.xsd
  ${scap_peer_schemas}/cpe/2.3/cpe-naming_2.3.xsd
  ${oval_definitions}
  ${scap_peer_schemas}/oval/5.11.3/oval-common-schema.xsd
  ${scap_peer_schemas}/ocil/2.0/ocil-2.0.xsd
  ${scap_peer_schemas}/common/xml.xsd
  ${scap_peer_schemas}/common/xlink.xsd
  ${scap_peer_schemas}/common/xmldsig-core-schema.xsd
  ${scap_peer_schemas}/common/catalog.xsd)
set(scap_namespaces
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
set(scap_xsd_options)
foreach(map ${scap_namespaces})
  list(APPEND scap_xsd_options --namespace-map "${map}")
endforeach()
set(scap_peer_outputs)
foreach(schema ${scap_peer_inputs})
  get_filename_component(file ${schema} NAME)
  string(REGEX REPLACE "\\.xsd$" "" stem "${file}")
  list(APPEND scap_peer_outputs ${peer}/scap/${stem}.hxx ${peer}/scap/${stem}.cxx)
endforeach()
foreach(schema ${oval_definitions})
  get_filename_component(file ${schema} NAME)
  string(REGEX REPLACE "-definitions-schema\\.xsd$" "" platform "${file}")
  string(REPLACE "-" "_" platform "${platform}")
  if(NOT platform STREQUAL "oval")
    list(APPEND scap_xsd_options --namespace-map
      "http://oval.mitre.org/XMLSchema/oval-definitions-5#${platform}=peer_scap::oval_def_${platform}")
  endif()
endforeach()
# C++/Tree names its includes after the schema locations (../../common/xml.hxx): all in one folder.
add_custom_command(
  OUTPUT ${scap_peer_outputs}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${peer}/scap
  COMMAND ${QUENDEL_XSDCXX} cxx-tree --std c++11 --generate-serialization --generate-polymorphic
    --polymorphic-type-all --ordered-type-mixed --generate-wildcard
    ${scap_xsd_options}
    --include-regex "%.*/([^/]+)$%$1%" --guard-prefix PEER_SCAP_ --output-dir ${peer}/scap
    ${scap_peer_inputs}
  DEPENDS ${scap_peer_inputs}
  COMMENT "xsdcxx: C++/Tree classes for the SCAP schemas"
  VERBATIM)
# Every object kept: the polymorphic types register themselves when their unit is loaded.
add_library(quendel_peer_scap_xsd OBJECT ${scap_peer_outputs})
target_include_directories(quendel_peer_scap_xsd SYSTEM PUBLIC ${CMAKE_CURRENT_BINARY_DIR}
  ${peer}/scap)
target_link_libraries(quendel_peer_scap_xsd PUBLIC XercesC::XercesC)
set_target_properties(quendel_peer_scap_xsd PROPERTIES CXX_STANDARD 17 CXX_STANDARD_REQUIRED ON
  CXX_EXTENSIONS OFF)

add_executable(quendel_peer_scap scap_documents.cpp $<TARGET_OBJECTS:quendel_peer_scap_xsd>)
quendel_generate(quendel_peer_scap SCHEMA ${scap_schemas}/sds/1.3/scap-source-data-stream_1.3.xsd
  NAMESPACE scap NAME scap INLINE_IMPORTS)
target_include_directories(quendel_peer_scap SYSTEM PRIVATE ${CMAKE_CURRENT_BINARY_DIR}
  ${peer}/scap)
set_target_properties(quendel_peer_scap PROPERTIES CXX_STANDARD 17 CXX_STANDARD_REQUIRED ON
  CXX_EXTENSIONS OFF)
target_link_libraries(quendel_peer_scap PRIVATE quendel::quendel XercesC::XercesC)
quendel_set_warnings(quendel_peer_scap)
