# The sign-in and cloud-function layers of libkelvo_app: Qt NetworkAuth for Google's OAuth code
# flow, Qt HttpServer for the loopback servers, and the per-environment settings files
# (config/*.json) compiled in as resources under :/config.
find_package(Qt6 6.4 REQUIRED COMPONENTS NetworkAuth HttpServer)
target_link_libraries(kelvo_app PUBLIC Qt6::NetworkAuth Qt6::HttpServer)

file(GLOB KELVO_CONFIG_FILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/config/*.json)
qt_add_resources(kelvo_app kelvo_config
  PREFIX /config
  BASE ${CMAKE_SOURCE_DIR}/config
  FILES ${KELVO_CONFIG_FILES})
