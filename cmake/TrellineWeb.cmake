# Settings of the browser build (the `web` preset: emscripten's toolchain, WebAssembly output).
#
# Emscripten's own ports (SDL2, zlib, Boost, ...) are downloaded when first used, which cannot
# work offline, so the browser build uses none of them: the engine draws through the page's canvas
# and plays through WebAudio (engine/backends/web), and the header-only libraries the layers use
# come from the build machine's own packages (trelline_host_headers below).

if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "TrellineWeb.cmake is for the emscripten toolchain (cmake --preset web)")
endif()

# The emscripten linker runs its JavaScript optimiser under Node, which finds Debian's `acorn`
# only through NODE_PATH. Set for every link, so a plain `cmake --build` works from any shell.
find_program(TRELLINE_NODE node REQUIRED)
set(CMAKE_CXX_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)
set(CMAKE_C_LINKER_LAUNCHER ${CMAKE_COMMAND} -E env NODE_PATH=/usr/share/nodejs)

# The room client's codec reports malformed frames with exceptions, and the game catches what
# the standard library throws: emscripten turns C++ exceptions off unless asked.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# trelline_host_headers(<target> <folder-or-file>...): an interface target whose include folder
# holds links to the given headers of the build machine (under /usr/include), so the wasm
# compiler sees those libraries and nothing else of the machine's system headers (its C library
# would shadow emscripten's own).
function(trelline_host_headers target)
  set(folder ${CMAKE_BINARY_DIR}/host-headers/${target})
  file(MAKE_DIRECTORY ${folder})
  foreach(header IN LISTS ARGN)
    if(NOT EXISTS ${header})
      message(FATAL_ERROR "${header} is missing (scripts/packages.txt lists its package)")
    endif()
    get_filename_component(name ${header} NAME)
    file(CREATE_LINK ${header} ${folder}/${name} SYMBOLIC)
  endforeach()
  add_library(${target} INTERFACE)
  target_include_directories(${target} SYSTEM INTERFACE ${folder})
endfunction()

trelline_host_headers(trelline_web_json /usr/include/nlohmann)
trelline_host_headers(trelline_web_msgpack /usr/include/msgpack.hpp /usr/include/msgpack)
# msgpack-cxx uses Boost only for optional extras; without this it includes Boost's headers.
target_compile_definitions(trelline_web_msgpack INTERFACE MSGPACK_NO_BOOST)
