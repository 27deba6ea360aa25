# Fails when a public header includes anything but another public header, a Xerces-C header or a
# standard header: a quoted include, a header of src/, or one of the library's private
# dependencies (Boost, OpenSSL), which a consumer's include path need not have.
# cmake -DINCLUDE_DIR=<include> -P this

file(GLOB headers ${INCLUDE_DIR}/quendel/*.hpp)
if(NOT headers)
  message(FATAL_ERROR "no public headers in ${INCLUDE_DIR}/quendel")
endif()
set(failures)
foreach(header IN LISTS headers)
  file(RELATIVE_PATH shown ${INCLUDE_DIR} ${header})
  file(STRINGS ${header} lines REGEX "^[ \t]*#[ \t]*include")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<quendel/([a-z_0-9]+\\.hpp)>")
      if(NOT EXISTS ${INCLUDE_DIR}/quendel/${CMAKE_MATCH_1})
        list(APPEND failures "${shown}: ${line} (not a public header)")
      endif()
    elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<xercesc/[^>]+>")
    elseif(line MATCHES "^[ \t]*#[ \t]*include[ \t]*<[a-z_0-9]+>")
      # A standard header: no directory, no extension.
    else()
      list(APPEND failures "${shown}: ${line}")
    endif()
  endforeach()
endforeach()
if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "public headers include what a consumer does not have:\n  ${text}")
endif()
