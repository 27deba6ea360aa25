# Generates classes from a schema whose elements and attributes are named by every word of
# `quendel-gen --reserved-words`, and compiles them with the project's warnings as errors under
# -std=c++17 and -std=gnu++17 (where linux and unix are macros).
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}")
execute_process(COMMAND "${GENERATOR}" --reserved-words OUTPUT_VARIABLE words
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "quendel-gen --reserved-words failed (${status})")
endif()
string(REPLACE "\n" ";" words "${words}")
set(elements "")
set(attributes "")
foreach(word IN LISTS words)
  if(word)
    string(APPEND elements "        <xs:element name=\"${word}\" type=\"xs:string\"/>\n")
    string(APPEND attributes "      <xs:attribute name=\"${word}\" type=\"xs:boolean\"/>\n")
  endif()
endforeach()
file(WRITE "${WORK}/reserved.xsd" "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\">
  <xs:element name=\"reserved\">
    <xs:complexType>
      <xs:sequence>
${elements}      </xs:sequence>
${attributes}    </xs:complexType>
  </xs:element>
</xs:schema>
")
execute_process(COMMAND "${GENERATOR}" --output-dir "${WORK}" "${WORK}/reserved.xsd"
  RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "quendel-gen failed (${status}): ${errors}")
endif()
set(flags -I${WORK})
foreach(dir IN LISTS INCLUDES)
  list(APPEND flags "-I${dir}")
endforeach()
foreach(standard c++17 gnu++17)
  execute_process(COMMAND "${COMPILER}" -std=${standard} ${flags} -Wall -Wextra -Wpedantic
      -Wconversion -Wshadow -Werror -fsyntax-only "${WORK}/reserved.cpp"
    RESULT_VARIABLE status ERROR_VARIABLE errors)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the classes of every reserved word do not compile with "
      "-std=${standard}:\n${errors}")
  endif()
endforeach()
