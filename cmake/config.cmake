# Values fixed when the application is built, shared by the library, the application and the
# IPC harness.
file(READ ${CMAKE_SOURCE_DIR}/config/identifier KT_APP_IDENTIFIER)
string(STRIP "${KT_APP_IDENTIFIER}" KT_APP_IDENTIFIER)
configure_file(${CMAKE_SOURCE_DIR}/cmake/build_config.h.in ${CMAKE_BINARY_DIR}/generated/build_config.h @ONLY)
