# Fails when an include in the library runs against the arrows between its rooms (src/<room>/):
#
#   binding  -> runtime, platform, document
#   document -> runtime, platform
#   runtime  -> platform
#   ids      -> platform
#   signing  -> platform
#   datatypes -> platform
#   platform -> nothing of ours
#
# A room may always include its own files. A public header belongs to the room of its family (the
# lists below) and is held to the same arrows, whether a source or another public header includes
# it; export.hpp and version.hpp belong to no room and may be included anywhere, and quendel.hpp
# (every family) nowhere in the library. A quoted include must name a room ("platform/crypto.hpp"),
# so nothing of tests/, bench/, examples/ or the generator is reachable from src/. Of the
# dependencies, only the runtime includes Boost (the parser lock), only the platform OpenSSL, and
# neither ids, signing nor the platform Xerces-C (datatypes uses it for names, QNames in scope and
# regular expressions).
#
# A new room or public header fails the check until it is placed in the lists below.
# cmake -DSOURCE_DIR=<src> -DINCLUDE_DIR=<include> -P this

cmake_minimum_required(VERSION 3.25)

set(rooms runtime platform binding document ids signing datatypes)

set(uses_runtime platform)
set(uses_platform)
set(uses_binding runtime platform document)
set(uses_document runtime platform)
set(uses_ids platform)
set(uses_signing platform)
set(uses_datatypes platform)

set(headers_runtime xml_string xerces_initializer_guard)
set(headers_platform crypto_error)
set(headers_binding values readers writers attribute_reader members binding_types
  binding_support optional_box utf8)
set(headers_document document stream)
set(headers_ids id_generator)
set(headers_signing signing)
set(headers_datatypes datatypes date_time qname facets)
set(headers_anywhere export version)

set(dependencies_runtime xercesc boost)
set(dependencies_platform openssl)
set(dependencies_binding xercesc)
set(dependencies_document xercesc)
set(dependencies_ids)
set(dependencies_signing)
set(dependencies_datatypes xercesc)
set(tracked_dependencies xercesc boost openssl)

set(failures)

# The room of public header `name` (without .hpp) in `out`: a room, "anywhere", "umbrella", or ""
# when it has none.
function(room_of_header name out)
  if(name STREQUAL "quendel")
    set(${out} umbrella PARENT_SCOPE)
    return()
  endif()
  if(name IN_LIST headers_anywhere)
    set(${out} anywhere PARENT_SCOPE)
    return()
  endif()
  foreach(room IN LISTS rooms)
    if(name IN_LIST headers_${room})
      set(${out} ${room} PARENT_SCOPE)
      return()
    endif()
  endforeach()
  set(${out} "" PARENT_SCOPE)
endfunction()

# Checks every include of `file`, which belongs to `room`; `shown` names it in messages.
function(check_file file room shown)
  set(found ${failures})
  file(STRINGS ${file} lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    string(STRIP "${line}" line)
    set(target "")
    if(line MATCHES "^#[ \t]*include[ \t]*<quendel/([A-Za-z_0-9]+)\\.hpp>")
      room_of_header(${CMAKE_MATCH_1} target)
      if(target STREQUAL "")
        list(APPEND found "${shown}: ${line} (a public header without a room: add it to the lists)")
        continue()
      elseif(target STREQUAL "umbrella")
        list(APPEND found "${shown}: ${line} (the library includes the header of what it needs)")
        continue()
      elseif(target STREQUAL "anywhere")
        continue()
      endif()
    elseif(line MATCHES "^#[ \t]*include[ \t]*\"([^\"/]+)/[^\"]+\"")
      set(target ${CMAKE_MATCH_1})
      if(NOT target IN_LIST rooms)
        list(APPEND found "${shown}: ${line} (not a header of the library's rooms)")
        continue()
      endif()
    elseif(line MATCHES "^#[ \t]*include[ \t]*\"")
      list(APPEND found "${shown}: ${line} (a quoted include must name its room)")
      continue()
    elseif(line MATCHES "^#[ \t]*include[ \t]*<([a-z]+)/")
      set(dependency ${CMAKE_MATCH_1})
      if(dependency IN_LIST tracked_dependencies AND NOT dependency IN_LIST dependencies_${room})
        list(APPEND found "${shown}: ${line} (${room} does not use ${dependency})")
      endif()
      continue()
    else()
      continue()
    endif()
    if(NOT target STREQUAL room AND NOT target IN_LIST uses_${room})
      list(APPEND found "${shown}: ${line} (${room} -> ${target} runs against the arrows)")
    endif()
  endforeach()
  set(failures ${found} PARENT_SCOPE)
endfunction()

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.cpp ${SOURCE_DIR}/*.hpp
  ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cc)
if(NOT sources)
  message(FATAL_ERROR "no sources in ${SOURCE_DIR}")
endif()
foreach(source IN LISTS sources)
  if(NOT source MATCHES "^([^/]+)/")
    list(APPEND failures "src/${source}: a source outside every room")
    continue()
  endif()
  set(room ${CMAKE_MATCH_1})
  if(NOT room IN_LIST rooms)
    list(APPEND failures "src/${source}: the room ${room} is not in the lists")
    continue()
  endif()
  check_file(${SOURCE_DIR}/${source} ${room} src/${source})
endforeach()

file(GLOB headers ${INCLUDE_DIR}/quendel/*.hpp)
foreach(header IN LISTS headers)
  get_filename_component(name ${header} NAME_WE)
  room_of_header(${name} room)
  if(room STREQUAL "")
    list(APPEND failures "include/quendel/${name}.hpp: a public header without a room")
  elseif(room STREQUAL "anywhere")
    # export.hpp and version.hpp include nothing of ours.
    check_file(${header} platform include/quendel/${name}.hpp)
  elseif(NOT room STREQUAL "umbrella")
    check_file(${header} ${room} include/quendel/${name}.hpp)
  endif()
endforeach()

if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "includes against the arrows between the library's rooms:\n  ${text}")
endif()
