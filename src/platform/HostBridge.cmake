# Build settings of the host bridge, included by src/CMakeLists.txt once the game's
# objects (trelline_objects) exist.
#
# TRELLINE_HOST_CLASS names the Java host activity class ("org/trelline/host/TrellineActivity",
# dots are accepted too). The library looks it up for its calls into the host and exports the
# class's natives under the names JNI derives from it, so the setting and the Java class must agree.
set(TRELLINE_HOST_CLASS "org/trelline/host/TrellineActivity" CACHE STRING
    "Java host activity class whose natives libtrelline exports (package path and class name)")

string(REPLACE "." "/" _host_class_path "${TRELLINE_HOST_CLASS}")
if(NOT _host_class_path MATCHES "^[A-Za-z_][A-Za-z0-9_]*(/[A-Za-z_][A-Za-z0-9_]*)*$")
  message(FATAL_ERROR "TRELLINE_HOST_CLASS must be a Java class name such as "
                      "org/trelline/host/TrellineActivity (ASCII letters, digits and _ only), "
                      "got '${TRELLINE_HOST_CLASS}'")
endif()

# JNI's naming rule: '_' becomes "_1", then each '/' becomes '_'.
string(REPLACE "_" "_1" _host_mangled "${_host_class_path}")
string(REPLACE "/" "_" _host_mangled "${_host_mangled}")
set(TRELLINE_HOST_JNI_PREFIX "Java_${_host_mangled}_")

# The Java side (host stand-in, JVM tests) needs the package and the simple name.
string(FIND "${_host_class_path}" "/" _last_slash REVERSE)
if(_last_slash EQUAL -1)
  set(_host_package "")
  set(_host_simple "${_host_class_path}")
else()
  string(SUBSTRING "${_host_class_path}" 0 ${_last_slash} _host_package)
  math(EXPR _simple_start "${_last_slash} + 1")
  string(SUBSTRING "${_host_class_path}" ${_simple_start} -1 _host_simple)
  string(REPLACE "/" "." _host_package "${_host_package}")
endif()
set(TRELLINE_HOST_CLASS_PATH "${_host_class_path}" CACHE INTERNAL "host class, slash form")
set(TRELLINE_HOST_JAVA_PACKAGE "${_host_package}" CACHE INTERNAL "host class package")
set(TRELLINE_HOST_JAVA_CLASS "${_host_simple}" CACHE INTERNAL "host class simple name")

configure_file(${CMAKE_CURRENT_LIST_DIR}/HostClass.h.in
               ${CMAKE_CURRENT_BINARY_DIR}/generated/platform/HostClass.h @ONLY)
target_include_directories(trelline_objects PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated)
