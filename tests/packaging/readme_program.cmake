# The programs of README.md's first screen: the BLOCK-th ```cpp block (1 when not given; the
# first uses classes generated from the first ```xml block, the schema), and what its
# "// Prints: " comment lines say it prints (one line each).
#   cmake -DREADME=<README.md> [-DBLOCK=<n>] -DOUTPUT=<file.cpp> [-DSCHEMA=<file.xsd>] -P this
#       writes the program to OUTPUT (and the schema to SCHEMA), each only when it changed
#   cmake -DREADME=<README.md> [-DBLOCK=<n>] -DPROGRAM=<built program> -P this
#       runs it and checks its output
file(READ ${README} readme)
if(NOT DEFINED BLOCK)
  set(BLOCK 1)
endif()

# The n-th block of `language` in the README, into `out`.
function(readme_block language n out)
  set(rest "${readme}")
  foreach(i RANGE 1 ${n})
    string(FIND "${rest}" "\n```${language}\n" start)
    if(start EQUAL -1)
      message(FATAL_ERROR "${README} has no ```${language} block number ${n}")
    endif()
    string(LENGTH "\n```${language}\n" opening)
    math(EXPR start "${start} + ${opening}")
    string(SUBSTRING "${rest}" ${start} -1 rest)
  endforeach()
  string(FIND "${rest}" "\n```" length)
  if(length EQUAL -1)
    message(FATAL_ERROR "```${language} block number ${n} of ${README} does not end")
  endif()
  math(EXPR length "${length} + 1")
  string(SUBSTRING "${rest}" 0 ${length} block)
  set(${out} "${block}" PARENT_SCOPE)
endfunction()

function(write_if_changed file text)
  file(WRITE ${file}.new "${text}")
  file(COPY_FILE ${file}.new ${file} ONLY_IF_DIFFERENT)
  file(REMOVE ${file}.new)
endfunction()

readme_block(cpp ${BLOCK} program)
if(DEFINED OUTPUT)
  write_if_changed(${OUTPUT} "${program}")
  if(DEFINED SCHEMA)
    readme_block(xml 1 schema)
    write_if_changed(${SCHEMA} "${schema}")
  endif()
  return()
endif()

string(REGEX MATCHALL "// Prints: [^\n]*" printed_lines "${program}")
if(NOT printed_lines)
  message(FATAL_ERROR "the README program does not say what it prints (a \"// Prints: \" line)")
endif()
set(expected)
foreach(line IN LISTS printed_lines)
  string(REGEX REPLACE "^// Prints: " "" line "${line}")
  string(APPEND expected "${line}\n")
endforeach()

execute_process(COMMAND ${PROGRAM} RESULT_VARIABLE status OUTPUT_VARIABLE output
  ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the README program exited with ${status}: ${errors}")
endif()
if(NOT output STREQUAL expected)
  message(FATAL_ERROR "the README program printed\n${output}instead of what the README says:\n"
    "${expected}")
endif()
message(STATUS "the README program prints what the README says:\n${output}")
