# The program on the first screen of README.md: the first ```cpp block, and what its
# "// Prints: " comment lines say it prints (one line each).
#   cmake -DREADME=<README.md> -DOUTPUT=<file.cpp> -P this        writes the program to OUTPUT
#                                                                (only when it changed)
#   cmake -DREADME=<README.md> -DPROGRAM=<built program> -P this  runs it and checks its output
file(READ ${README} readme)
string(FIND "${readme}" "\n```cpp\n" start)
if(start EQUAL -1)
  message(FATAL_ERROR "${README} has no ```cpp block")
endif()
math(EXPR start "${start} + 8")
string(SUBSTRING "${readme}" ${start} -1 rest)
string(FIND "${rest}" "\n```" length)
if(length EQUAL -1)
  message(FATAL_ERROR "the first ```cpp block of ${README} does not end")
endif()
math(EXPR length "${length} + 1")
string(SUBSTRING "${rest}" 0 ${length} program)

if(DEFINED OUTPUT)
  file(WRITE ${OUTPUT}.new "${program}")
  file(COPY_FILE ${OUTPUT}.new ${OUTPUT} ONLY_IF_DIFFERENT)
  file(REMOVE ${OUTPUT}.new)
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
