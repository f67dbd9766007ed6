# Tests of the room-client layer (photon/) and the room server (server/).
# Included from this folder's CMakeLists.txt.
find_package(Boost 1.74 REQUIRED COMPONENTS system)

# In-process checks of the encoding and the value types; no server needed.
foreach(name IN ITEMS photon_codec_test photon_common_test)
  add_executable(${name} ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp)
  target_link_libraries(${name} PRIVATE photon photon_wire GTest::gmock GTest::gtest_main)
  trelline_warnings(${name})
  gtest_discover_tests(${name} NO_PRETTY_VALUES)
endforeach()

# Against a real trelline-server process on loopback.
foreach(name IN ITEMS server_connect_test server_rooms_test server_abuse_test server_process_test
                     photon_callback_thread_test)
  add_executable(${name} ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp)
  target_link_libraries(${name} PRIVATE photon photon_wire Boost::system GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE TRELLINE_SERVER="$<TARGET_FILE:trelline-server>")
  add_dependencies(${name} trelline-server)
  trelline_warnings(${name})
  gtest_discover_tests(${name} NO_PRETTY_VALUES DISCOVERY_TIMEOUT 30)
endforeach()

# The server's WebSocket framing and outgoing queue, in-process.
add_executable(server_frames_test ${CMAKE_CURRENT_LIST_DIR}/server_frames_test.cpp)
target_link_libraries(server_frames_test PRIVATE trelline_server photon_wire Boost::system
                                                 GTest::gtest_main)
target_include_directories(server_frames_test PRIVATE ${CMAKE_SOURCE_DIR}/server/src)
trelline_warnings(server_frames_test)
gtest_discover_tests(server_frames_test NO_PRETTY_VALUES)

# What one client is sent (bursts whole and in order, the outgoing queue's limits), and quiet
# connections (pings, the idle timeout); against a real trelline-server process.
foreach(name IN ITEMS server_delivery_test server_idle_test)
  add_executable(${name} ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp)
  target_link_libraries(${name} PRIVATE photon_wire Boost::system GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE TRELLINE_SERVER="$<TARGET_FILE:trelline-server>")
  add_dependencies(${name} trelline-server)
  trelline_warnings(${name})
  gtest_discover_tests(${name} NO_PRETTY_VALUES DISCOVERY_TIMEOUT 30)
endforeach()
