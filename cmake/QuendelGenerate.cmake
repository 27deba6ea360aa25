# quendel_generate(<target> SCHEMA <file.xsd> [NAMESPACE <ns>] [NAME <base>] [DEPENDS <file>...]
#                  [IMPORTS <imported.xsd>...] [INLINE_IMPORTS] [SOURCES <n>]
#                  [OPTIONS <quendel-gen option>...])
#
# Generates binding classes for the XML Schema <file.xsd> with quendel-gen at build time, adds
# <base>.cpp to <target>'s sources and the directory holding <base>.hpp to its include path. The
# files are generated again when the schema, a schema it includes or imports (through a depfile
# that quendel-gen writes, with the Ninja and Makefile generators), a file named in DEPENDS or the
# generator changes. <base> defaults to the schema's stem; <ns> to what
# quendel-gen derives (the target namespace, else the stem). A relative SCHEMA is taken from the
# current source directory. SOURCES <n> (1 to 64) spreads the class bodies over <base>.cpp and
# <base>-2.cpp to <base>-<n>.cpp (quendel-gen --sources), all added to <target>, so that a large
# schema compiles in <n> compiler processes, each of a share of the memory.
#
# A schema that imports another (another target namespace) uses that schema's classes rather
# than defining its own: name each imported schema in IMPORTS, and it is generated into <target>
# too (with the default namespace and name), once however many schemas import it. Generating the
# same schema under the same name twice for a target is a no-op. INLINE_IMPORTS puts the classes of
# every imported schema into <base>.hpp/.cpp instead (quendel-gen --inline-imports), as schemas
# whose namespaces refer to each other need (a substitution group whose members are in the schemas
# importing it). OPTIONS are passed to quendel-gen for the schema and the schemas it imports (for
# example `OPTIONS --values text --strings utf16`, the classes of quendel 0.1: every simple value
# as its text, in UTF-16).
#
# Works in quendel's own build, through add_subdirectory (the quendel-gen target) and from the
# installed package (the imported quendel::quendel-gen).
function(quendel_generate target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "INLINE_IMPORTS" "SCHEMA;NAMESPACE;NAME;SOURCES"
    "DEPENDS;IMPORTS;OPTIONS")
  if(NOT ARG_SCHEMA)
    message(FATAL_ERROR "quendel_generate(${target}): SCHEMA is required")
  endif()
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "quendel_generate(${target}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  if(TARGET quendel-gen)
    set(generator quendel-gen)
  elseif(TARGET quendel::quendel-gen)
    set(generator quendel::quendel-gen)
  else()
    message(FATAL_ERROR "quendel_generate(${target}): quendel-gen is not available "
      "(build quendel with QUENDEL_BUILD_GENERATOR=ON)")
  endif()

  get_filename_component(schema "${ARG_SCHEMA}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
  if(ARG_NAME)
    set(base "${ARG_NAME}")
  else()
    get_filename_component(base "${schema}" NAME_WE)
  endif()
  # One schema may be generated under two names (with other options, say), each name once.
  get_target_property(generated ${target} QUENDEL_GENERATED_SCHEMAS)
  if(NOT generated)
    set(generated)
  endif()
  if("${schema}|${base}" IN_LIST generated)
    return()
  endif()
  set_property(TARGET ${target} APPEND PROPERTY QUENDEL_GENERATED_SCHEMAS "${schema}|${base}")
  foreach(imported IN LISTS ARG_IMPORTS)
    quendel_generate(${target} SCHEMA "${imported}" OPTIONS ${ARG_OPTIONS})
  endforeach()
  set(options ${ARG_OPTIONS} --name ${base})
  if(ARG_NAMESPACE)
    list(APPEND options --namespace ${ARG_NAMESPACE})
  endif()
  if(ARG_INLINE_IMPORTS)
    list(APPEND options --inline-imports)
  endif()
  set(dir "${CMAKE_CURRENT_BINARY_DIR}/quendel_generated/${target}")
  set(sources "${dir}/${base}.cpp")
  if(DEFINED ARG_SOURCES)
    if(NOT ARG_SOURCES MATCHES "^[1-9][0-9]?$" OR ARG_SOURCES GREATER 64)
      message(FATAL_ERROR "quendel_generate(${target}): SOURCES ${ARG_SOURCES} is not 1 to 64")
    endif()
    list(APPEND options --sources ${ARG_SOURCES})
    if(ARG_SOURCES GREATER 1)
      foreach(part RANGE 2 ${ARG_SOURCES})
        list(APPEND sources "${dir}/${base}-${part}.cpp")
      endforeach()
    endif()
  endif()
  set(depends)
  foreach(file IN LISTS ARG_DEPENDS)
    get_filename_component(file "${file}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    list(APPEND depends "${file}")
  endforeach()

  set(depfile)
  if(CMAKE_GENERATOR MATCHES "Ninja" OR
     (CMAKE_GENERATOR MATCHES "Makefiles" AND CMAKE_VERSION VERSION_GREATER_EQUAL 3.20))
    list(APPEND options --depfile "${dir}/${base}.d")
    set(depfile DEPFILE "${dir}/${base}.d")
  endif()
  add_custom_command(
    OUTPUT "${dir}/${base}.hpp" ${sources}
    COMMAND ${generator} ${options} --output-dir "${dir}" "${schema}"
    DEPENDS "${schema}" ${depends} ${generator}
    ${depfile}
    COMMENT "Generating binding classes ${base}.hpp/.cpp from ${ARG_SCHEMA}"
    VERBATIM)
  target_sources(${target} PRIVATE "${dir}/${base}.hpp" ${sources})
  target_include_directories(${target} PUBLIC "$<BUILD_INTERFACE:${dir}>")
endfunction()
