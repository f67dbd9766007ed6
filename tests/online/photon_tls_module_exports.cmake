# cmake -DMODULE=trelline-tls.so -DNM=nm -P photon_tls_module_exports.cmake
# Fails unless the TLS module's dynamic symbol table defines exactly its two entry points: any
# other name could bind to, or lend out, a copy of code the program holds too.
execute_process(COMMAND ${NM} --dynamic --defined-only --format=just-symbols ${MODULE}
                OUTPUT_VARIABLE symbols RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} ${MODULE} failed (${status})")
endif()
string(STRIP "${symbols}" symbols)
string(REPLACE "\n" ";" symbols "${symbols}")
list(SORT symbols)
if(NOT symbols STREQUAL "trelline_tls_interface;trelline_tls_make_links")
  message(FATAL_ERROR "${MODULE} exports: ${symbols}")
endif()
message(STATUS "${MODULE} exports only its entry points")
