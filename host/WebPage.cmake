# The browser page (the web preset; host/CMakeLists.txt hands over to this file): trelline.html,
# with trelline.js, trelline.wasm and trelline.data, the resources packed into the page's file
# system under /resources. Open it through a web server (scripts/web).
set(web_page_dir ${CMAKE_CURRENT_SOURCE_DIR}/web)

add_executable(trelline web_main.cpp DesktopGameApp.cpp)
target_include_directories(trelline PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(trelline PRIVATE trelline_lib trelline_engine_web)
set_target_properties(trelline PROPERTIES SUFFIX ".html")
target_link_options(trelline PRIVATE
  "SHELL:--shell-file ${web_page_dir}/trelline.html"
  "SHELL:--preload-file ${TRELLINE_RESOURCE_DIR}@/resources"
  # Emscripten's HTML minifier fails on Debian's Node at -O1 and above.
  -sMINIFY_HTML=0
  -sENVIRONMENT=web
  -sALLOW_MEMORY_GROWTH=1
  -sEXPORTED_RUNTIME_METHODS=[])
set_property(TARGET trelline APPEND PROPERTY LINK_DEPENDS ${web_page_dir}/trelline.html)
# The packed resources are read at link time: a changed picture or text table links again.
file(GLOB_RECURSE web_resources CONFIGURE_DEPENDS ${TRELLINE_RESOURCE_DIR}/*)
set_property(TARGET trelline APPEND PROPERTY LINK_DEPENDS ${web_resources})
trelline_warnings(trelline)
