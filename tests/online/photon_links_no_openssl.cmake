# cmake -DLIBRARY=libphoton.a -DNM=nm -P photon_links_no_openssl.cmake
# Fails when the room-client library needs any OpenSSL symbol: wss:// belongs to the TLS module.
execute_process(COMMAND ${NM} --undefined-only --format=just-symbols ${LIBRARY}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} ${LIBRARY} failed (${status})")
endif()
string(REGEX MATCHALL "(^|\n)(SSL|TLS|X509|OPENSSL|EVP|ERR|BIO|CRYPTO)_[A-Za-z0-9_]*" found "${symbols}")
if(found)
  string(REPLACE "\n" "" found "${found}")
  list(REMOVE_DUPLICATES found)
  message(FATAL_ERROR "${LIBRARY} needs OpenSSL: ${found}")
endif()
message(STATUS "${LIBRARY}: no OpenSSL symbol needed")
