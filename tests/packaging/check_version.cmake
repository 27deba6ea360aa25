# Fails when the version of the project (its project() call) and what the built packages carry
# drift apart: the SONAME, the real name of the library, the config version file and its
# compatibility rule, the .pc file, the version macros of include/quendel/version.hpp, and the
# latest release in CHANGELOG.md; and the version and library package name of the Debian
# packaging (debian/).
# cmake -DSOURCE_DIR=... -DBINARY_DIR=... -DLIBRARY=<libquendel.so.x.y.z> -DREADELF=... -P this

set(failures)
macro(expect what actual expected)
  if(NOT "${actual}" STREQUAL "${expected}")
    list(APPEND failures "${what}: \"${actual}\", expected \"${expected}\"")
  endif()
endmacro()

# Read from the source, independently of the configured build.
file(READ ${SOURCE_DIR}/CMakeLists.txt top)
if(NOT top MATCHES "project\\(quendel[^)]*VERSION ([0-9]+)\\.([0-9]+)\\.([0-9]+)")
  message(FATAL_ERROR "no VERSION in the project() call of ${SOURCE_DIR}/CMakeLists.txt")
endif()
set(major ${CMAKE_MATCH_1})
set(minor ${CMAKE_MATCH_2})
set(version ${CMAKE_MATCH_1}.${CMAKE_MATCH_2}.${CMAKE_MATCH_3})
if(major EQUAL 0)
  set(soversion ${major}.${minor})
else()
  set(soversion ${major})
endif()

get_filename_component(real_name ${LIBRARY} NAME)
expect("library file" "${real_name}" "libquendel.so.${version}")
execute_process(COMMAND ${READELF} -d ${LIBRARY} OUTPUT_VARIABLE dynamic COMMAND_ERROR_IS_FATAL ANY)
string(REGEX MATCH "\\(SONAME\\)[^[]*\\[([^]]*)\\]" _ "${dynamic}")
expect("SONAME" "${CMAKE_MATCH_1}" "libquendel.so.${soversion}")

file(STRINGS ${BINARY_DIR}/quendel.pc.in pc_version REGEX "^Version:")
expect(".pc Version" "${pc_version}" "Version: ${version}")

# The macros, each defined once, to the number of the project's version.
file(STRINGS ${SOURCE_DIR}/include/quendel/version.hpp version_macros
  REGEX "^#define QUENDEL_VERSION_(MAJOR|MINOR|PATCH) ")
set(header_version)
foreach(part MAJOR MINOR PATCH)
  set(value)
  foreach(line IN LISTS version_macros)
    if(line MATCHES "^#define QUENDEL_VERSION_${part} +([0-9]+) *$")
      list(APPEND value ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(JOIN value "," value)
  list(APPEND header_version "${value}")
endforeach()
list(JOIN header_version "." header_version)
expect("QUENDEL_VERSION_MAJOR.MINOR.PATCH in version.hpp" "${header_version}" "${version}")

file(READ ${SOURCE_DIR}/CHANGELOG.md changelog)
string(REGEX MATCH "\n## \\[([0-9][^]]*)\\]" _ "${changelog}")
expect("latest release in CHANGELOG.md" "${CMAKE_MATCH_1}" "${version}")

# The Debian packages: the version of the latest debian/changelog entry (a native package: the
# project's version itself), the library package named after the SONAME, and its symbols file.
if(EXISTS ${SOURCE_DIR}/debian/changelog)
  file(STRINGS ${SOURCE_DIR}/debian/changelog debian_top LIMIT_COUNT 1)
  string(REGEX MATCH "^quendel \\(([^)]*)\\)" _ "${debian_top}")
  expect("latest version in debian/changelog" "${CMAKE_MATCH_1}" "${version}")
  file(STRINGS ${SOURCE_DIR}/debian/control debian_packages REGEX "^Package: libquendel[0-9]")
  expect("library package in debian/control" "${debian_packages}"
    "Package: libquendel${soversion}")
  set(symbols ${SOURCE_DIR}/debian/libquendel${soversion}.symbols)
  set(symbols_header)
  if(EXISTS ${symbols})
    file(STRINGS ${symbols} symbols_header LIMIT_COUNT 1)
  endif()
  expect("first line of debian/libquendel${soversion}.symbols" "${symbols_header}"
    "libquendel.so.${soversion} libquendel${soversion} #MINVER#")
endif()

# The config version file: its version, and which requests it accepts. Before 1.0 only the same
# major.minor is compatible, from 1.0 on the same major; never a newer version than this one.
set(config_version_file ${BINARY_DIR}/quendelConfigVersion.cmake)
function(accepts requested result)
  set(PACKAGE_FIND_VERSION ${requested})
  string(REPLACE "." ";" parts ${requested})
  list(GET parts 0 PACKAGE_FIND_VERSION_MAJOR)
  list(GET parts 1 PACKAGE_FIND_VERSION_MINOR)
  list(GET parts 2 PACKAGE_FIND_VERSION_PATCH)
  set(PACKAGE_FIND_VERSION_COUNT 3)
  include(${config_version_file})
  set(${result} "${PACKAGE_VERSION_COMPATIBLE}" PARENT_SCOPE)
  set(package_version "${PACKAGE_VERSION}" PARENT_SCOPE)
endfunction()
accepts(${version} same)
expect("config version file PACKAGE_VERSION" "${package_version}" "${version}")
expect("config version file accepts ${version}" "${same}" "TRUE")
math(EXPR next_major "${major} + 1")
math(EXPR next_minor "${minor} + 1")
accepts(${next_major}.0.0 newer_major)
expect("config version file accepts ${next_major}.0.0" "${newer_major}" "FALSE")
accepts(${major}.${next_minor}.0 newer_minor)
expect("config version file accepts ${major}.${next_minor}.0" "${newer_minor}" "FALSE")
if(major EQUAL 0)
  if(minor GREATER 0)
    math(EXPR previous_minor "${minor} - 1")
    accepts(0.${previous_minor}.0 older_minor)
    expect("config version file accepts 0.${previous_minor}.0" "${older_minor}" "FALSE")
  endif()
  accepts(0.${minor}.0 same_minor)
  expect("config version file accepts 0.${minor}.0" "${same_minor}" "TRUE")
else()
  accepts(${major}.0.0 same_major)
  expect("config version file accepts ${major}.0.0" "${same_major}" "TRUE")
endif()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "version drift:\n  ${text}")
endif()
message(STATUS "every package carries ${version} (SONAME libquendel.so.${soversion})")
