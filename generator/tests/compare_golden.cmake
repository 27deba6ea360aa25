# Runs quendel-gen on SCHEMA into OUTPUT and compares both files with the golden ones in EXPECTED,
# byte for byte. Invoked by the generator_golden_* tests.
file(REMOVE_RECURSE "${OUTPUT}")
execute_process(COMMAND "${GENERATOR}" --output-dir "${OUTPUT}" "${SCHEMA}"
  RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "quendel-gen failed (${status}) on ${SCHEMA}: ${errors}")
endif()
get_filename_component(stem "${SCHEMA}" NAME_WE)
foreach(extension hpp cpp)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files
      "${EXPECTED}/${stem}.${extension}" "${OUTPUT}/${stem}.${extension}"
    RESULT_VARIABLE different)
  if(different)
    execute_process(COMMAND diff -u "${EXPECTED}/${stem}.${extension}" "${OUTPUT}/${stem}.${extension}"
      OUTPUT_VARIABLE changes)
    message(FATAL_ERROR "${stem}.${extension} differs from its golden file (regenerate with the "
      "quendel-gen-goldens target and review the diff):\n${changes}")
  endif()
endforeach()
