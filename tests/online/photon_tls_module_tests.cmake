# The room client's TLS module (photon/tls): loading it, refusing files that are no usable
# module, and OpenSSL mapped only once a wss:// link is opened. Included from this folder's
# CMakeLists.txt.
foreach(kind IN ITEMS without_entry_points other_interface)
  add_library(photon_tls_impostor_${kind} MODULE ${CMAKE_CURRENT_LIST_DIR}/photon_tls_module_impostor.cpp)
  set_target_properties(photon_tls_impostor_${kind} PROPERTIES CXX_VISIBILITY_PRESET hidden)
  trelline_warnings(photon_tls_impostor_${kind})
endforeach()
target_compile_definitions(photon_tls_impostor_other_interface PRIVATE IMPOSTOR_WITH_ENTRY_POINTS)

add_executable(photon_tls_module_test ${CMAKE_CURRENT_LIST_DIR}/photon_tls_module_test.cpp)
target_include_directories(photon_tls_module_test PRIVATE ${CMAKE_SOURCE_DIR}/photon/src)
target_link_libraries(photon_tls_module_test PRIVATE photon GTest::gmock GTest::gtest_main)
target_compile_definitions(photon_tls_module_test PRIVATE
  TRELLINE_SERVER="$<TARGET_FILE:trelline-server>"
  TRELLINE_TLS_MODULE_DIR="$<TARGET_FILE_DIR:trelline_tls>"
  TRELLINE_IMPOSTOR_WITHOUT_ENTRY_POINTS="$<TARGET_FILE:photon_tls_impostor_without_entry_points>"
  TRELLINE_IMPOSTOR_OTHER_INTERFACE="$<TARGET_FILE:photon_tls_impostor_other_interface>")
add_dependencies(photon_tls_module_test trelline-server photon_tls_impostor_without_entry_points
                 photon_tls_impostor_other_interface)
trelline_warnings(photon_tls_module_test)
gtest_discover_tests(photon_tls_module_test NO_PRETTY_VALUES DISCOVERY_TIMEOUT 30)

# The room client's own objects name nothing of OpenSSL.
add_test(NAME photon_links_no_openssl
         COMMAND ${CMAKE_COMMAND} -DLIBRARY=$<TARGET_FILE:photon> -DNM=${CMAKE_NM}
                 -P ${CMAKE_CURRENT_LIST_DIR}/photon_links_no_openssl.cmake)

# The module lends the program nothing but its two entry points.
add_test(NAME photon_tls_module_exports
         COMMAND ${CMAKE_COMMAND} -DMODULE=$<TARGET_FILE:trelline_tls> -DNM=${CMAKE_NM}
                 -P ${CMAKE_CURRENT_LIST_DIR}/photon_tls_module_exports.cmake)
