# quendel_set_warnings(<target>): the project's warning set, as errors when QUENDEL_WERROR is on.
# Applied PRIVATE to the project's own targets only, never passed on to consumers.
function(quendel_set_warnings target)
  target_compile_options(${target} PRIVATE
    $<$<CXX_COMPILER_ID:GNU,Clang,AppleClang>:-Wall -Wextra -Wpedantic -Wconversion -Wshadow>
    $<$<CXX_COMPILER_ID:Clang,AppleClang>:-Wthread-safety>
    $<$<AND:$<BOOL:${QUENDEL_WERROR}>,$<CXX_COMPILER_ID:GNU,Clang,AppleClang>>:-Werror>)
endfunction()
