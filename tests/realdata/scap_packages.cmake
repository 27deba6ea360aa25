# Finds or fetches the SCAP content and schemas and stages the schemas; sets scap_content,
# scap_cpe and scap_schemas (scap_root empty when the packages cannot be had). Included by
# tests/realdata/scap.cmake and bench/peer/scap.cmake.
#
# The packages' files are taken from QUENDEL_SCAP_ROOT (a folder holding usr/share/xml/scap and
# usr/share/openscap, as the packages unpack), else from the installed packages, else both are
# downloaded and unpacked into the build tree (tests/realdata/fetch-scap).
set(QUENDEL_SCAP_ROOT "" CACHE PATH
  "Folder holding usr/share/xml/scap/ssg/content and usr/share/openscap (empty: installed or fetched)")

set(scap_root "${QUENDEL_SCAP_ROOT}")
if(NOT scap_root)
  if(EXISTS /usr/share/xml/scap/ssg/content AND
     EXISTS /usr/share/openscap/schemas/sds/1.3/scap-source-data-stream_1.3.xsd)
    set(scap_root /)
  else()
    set(scap_root ${PROJECT_BINARY_DIR}/scap-packages)
    if(NOT EXISTS ${scap_root}/usr/share/openscap/schemas/sds/1.3/scap-source-data-stream_1.3.xsd)
      message(STATUS "ssg-debian and openscap-common are not installed: fetching them into "
        "${scap_root}")
      execute_process(
        COMMAND ${PROJECT_SOURCE_DIR}/tests/realdata/fetch-scap ${scap_root}
        RESULT_VARIABLE fetch_result)
      if(NOT fetch_result EQUAL 0)
        set(scap_root "")
      endif()
    endif()
  endif()
endif()

if(scap_root)
  set(scap_content ${scap_root}/usr/share/xml/scap/ssg/content)
  set(scap_cpe ${scap_root}/usr/share/openscap/cpe)
  set(scap_shipped ${scap_root}/usr/share/openscap/schemas)

  # The schemas as shipped, with one reference resolved: common/xml.xsd names the DTD
  # "XMLSchema.dtd" beside itself, which the package ships beside xccdf/1.2/xccdf_1.2.xsd only.
  # An XML catalog would map its public id to that file; here the shipped DTDs are copied beside
  # xml.xsd, unchanged (Xerces-C reads a schema document's external DTD, and the load fails
  # without it). Only the trees the data stream schema reaches are staged.
  set(scap_schemas ${PROJECT_BINARY_DIR}/scap-schemas)
  foreach(tree sds xccdf/1.2 oval/5.11.3 cpe/2.3 ocil/2.0 common)
    get_filename_component(parent ${scap_schemas}/${tree} DIRECTORY)
    file(COPY ${scap_shipped}/${tree} DESTINATION ${parent})
  endforeach()
  file(COPY ${scap_shipped}/xccdf/1.2/XMLSchema.dtd ${scap_shipped}/xccdf/1.2/datatypes.dtd
    DESTINATION ${scap_schemas}/common)
endif()
