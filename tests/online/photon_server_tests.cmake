# Tests of the room-client layer (photon/) and the room server (server/).
# Included from this folder's CMakeLists.txt.
find_package(Boost 1.74 REQUIRED COMPONENTS system)

# In-process checks of the encoding and the value types; no server needed.
foreach(name IN ITEMS photon_codec_test photon_common_test photon_tls_url_test
                     photon_page_server_test)
  add_executable(${name} ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp)
  target_link_libraries(${name} PRIVATE photon photon_wire GTest::gmock GTest::gtest_main)
  trelline_warnings(${name})
  gtest_discover_tests(${name} NO_PRETTY_VALUES)
endforeach()

# Against a real trelline-server process on loopback.
foreach(name IN ITEMS server_connect_test server_rooms_test server_abuse_test server_process_test
                     photon_callback_thread_test photon_tls_handshake_test photon_tls_insecure_test
                     photon_tls_match_test server_web_root_test photon_event_content_test)
  add_executable(${name} ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp)
  target_link_libraries(${name} PRIVATE photon photon_wire Boost::system GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE TRELLINE_SERVER="$<TARGET_FILE:trelline-server>")
  add_dependencies(${name} trelline-server)
  trelline_warnings(${name})
  gtest_discover_tests(${name} NO_PRETTY_VALUES DISCOVERY_TIMEOUT 30)
endforeach()

# The server's WebSocket framing and outgoing queue, and the opening of a connection (the
# upgrade request and its hash, the counts per address), in-process; and the server library
# alone, without its TLS: plain ws:// served, TLS settings refused, no TLS library loaded.
foreach(name IN ITEMS server_frames_test server_opening_test server_handshake_hash_test
                     server_without_tls_test)
  add_executable(${name} ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp)
  target_link_libraries(${name} PRIVATE trelline_server photon_wire Boost::system GTest::gmock
                                        GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/server/src)
  trelline_warnings(${name})
  gtest_discover_tests(${name} NO_PRETTY_VALUES)
endforeach()

# What one client is sent (bursts whole and in order, the outgoing queue's limits), quiet
# connections (pings, the idle timeout), connections that take a place without playing (the
# limits per address, the handshake's deadline), accepting with no descriptor left and events
# whose content does not decode; against a real trelline-server process.
foreach(name IN ITEMS server_delivery_test server_idle_test server_limits_test server_accept_test
                     server_event_content_test)
  add_executable(${name} ${CMAKE_CURRENT_LIST_DIR}/${name}.cpp)
  target_link_libraries(${name} PRIVATE photon_wire Boost::system GTest::gmock GTest::gtest_main)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/photon/include)
  target_compile_definitions(${name} PRIVATE TRELLINE_SERVER="$<TARGET_FILE:trelline-server>")
  add_dependencies(${name} trelline-server)
  trelline_warnings(${name})
  gtest_discover_tests(${name} NO_PRETTY_VALUES DISCOVERY_TIMEOUT 30)
endforeach()

# The TLS tests make their certificates and a TLS server with the openssl command.
find_program(TRELLINE_OPENSSL_PROGRAM openssl REQUIRED)
foreach(name IN ITEMS photon_tls_handshake_test photon_tls_match_test)
  target_compile_definitions(${name} PRIVATE TRELLINE_OPENSSL="${TRELLINE_OPENSSL_PROGRAM}")
endforeach()

# The server's encrypted connections, with the certificates the test makes (photon_tls_support.h)
# and clients that verify them; in-process for the embedded server's settings, too.
find_package(OpenSSL REQUIRED)
add_executable(server_tls_test ${CMAKE_CURRENT_LIST_DIR}/server_tls_test.cpp)
target_link_libraries(server_tls_test PRIVATE trelline_server_tls photon_wire Boost::system
                                              OpenSSL::SSL OpenSSL::Crypto GTest::gmock
                                              GTest::gtest_main)
target_compile_definitions(server_tls_test PRIVATE
  TRELLINE_SERVER="$<TARGET_FILE:trelline-server>" TRELLINE_OPENSSL="${TRELLINE_OPENSSL_PROGRAM}")
add_dependencies(server_tls_test trelline-server)
trelline_warnings(server_tls_test)
gtest_discover_tests(server_tls_test NO_PRETTY_VALUES DISCOVERY_TIMEOUT 30)
