# Build settings of the online logic, included by src/CMakeLists.txt once trelline_lib exists.
#
# The room service admits only clients that present its application id and meets only clients of
# the same application version. The id is a secret of the deployment: it is compiled into
# NetworkLogic.cpp alone and never written to a log.
set(TRELLINE_PHOTON_APP_ID "6b2e9f41-0c7a-4d38-a5e1-92f7c3d0b86e" CACHE STRING
    "Application id (a GUID) presented to the room service")
set(TRELLINE_PHOTON_APP_VERSION "2.0" CACHE STRING
    "Application version presented to the room service; only equal versions meet")

set(_guid_hex "[0-9A-Fa-f]")
string(REPEAT "${_guid_hex}" 4 _hex4)
string(REPEAT "${_guid_hex}" 8 _hex8)
string(REPEAT "${_guid_hex}" 12 _hex12)
if(NOT TRELLINE_PHOTON_APP_ID MATCHES "^${_hex8}-${_hex4}-${_hex4}-${_hex4}-${_hex12}$")
  message(FATAL_ERROR "TRELLINE_PHOTON_APP_ID must be a GUID of 36 characters "
                      "(xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx)")
endif()
if(NOT TRELLINE_PHOTON_APP_VERSION MATCHES "^[A-Za-z0-9._-]+$")
  message(FATAL_ERROR "TRELLINE_PHOTON_APP_VERSION must be a short version text such as 2.0, "
                      "got '${TRELLINE_PHOTON_APP_VERSION}'")
endif()

set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/NetworkLogic.cpp TARGET_DIRECTORY trelline_lib
             APPEND PROPERTY COMPILE_DEFINITIONS
             TRELLINE_PHOTON_APP_ID="${TRELLINE_PHOTON_APP_ID}"
             TRELLINE_PHOTON_APP_VERSION="${TRELLINE_PHOTON_APP_VERSION}")

# Until the room-client layer is part of the build, the online sources stay out of the library.
if(NOT TARGET photon)
  message(WARNING "No photon target: the online logic is left out of libtrelline")
  foreach(_online_source NetworkLogic.cpp NetworkManager.cpp OutputListener.cpp PhotonConsole.cpp)
    set_property(SOURCE ${CMAKE_CURRENT_LIST_DIR}/${_online_source} TARGET_DIRECTORY trelline_lib
                 PROPERTY HEADER_FILE_ONLY ON)
  endforeach()
endif()
