# Lists the macros that the headers of generated code define (COMPILER -dM -E, strict and GNU
# modes) and fails naming each one that `quendel-gen --reserved-words` does not reserve.
file(MAKE_DIRECTORY "${WORK}")
set(source "${WORK}/includes.cpp")
file(WRITE "${source}" "#include <quendel/document.hpp>
#include <quendel/members.hpp>
#include <quendel/values.hpp>
#include <quendel/version.hpp>
#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/util/XMLString.hpp>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>
")
set(flags)
foreach(dir IN LISTS INCLUDES)
  list(APPEND flags "-I${dir}")
endforeach()
execute_process(COMMAND "${GENERATOR}" --reserved-words OUTPUT_VARIABLE words
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "quendel-gen --reserved-words failed (${status})")
endif()
string(REPLACE "\n" ";" words "${words}")
set(missing)
foreach(standard c++17 gnu++17)
  execute_process(COMMAND "${COMPILER}" -std=${standard} ${flags} -dM -E "${source}"
    OUTPUT_VARIABLE defines RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the preprocessor failed (${status}): ${errors}")
  endif()
  string(REGEX MATCHALL "#define [A-Za-z][A-Za-z0-9_]*" names "${defines}")
  foreach(define IN LISTS names)
    string(SUBSTRING "${define}" 8 -1 name)
    list(FIND words "${name}" at)
    if(at EQUAL -1)
      list(APPEND missing "${name} (-std=${standard})")
    endif()
  endforeach()
endforeach()
if(missing)
  list(REMOVE_DUPLICATES missing)
  string(REPLACE ";" "\n  " missing "${missing}")
  message(FATAL_ERROR "macros that generated names may hit, missing from names.cpp:\n  ${missing}")
endif()
