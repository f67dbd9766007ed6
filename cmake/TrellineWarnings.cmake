# trelline_warnings(target): the warning set our own code is held to.
function(trelline_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor -Wold-style-cast
    -Wcast-align -Woverloaded-virtual -Wconversion -Wsign-conversion
    # -Wnull-dereference is left out, and GCC's -Wrestrict off (below): at -O2 GCC 12 reports
    # false positives inside libstdc++ string and stream code (GCC bug 105329).
    -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(TRELLINE_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
