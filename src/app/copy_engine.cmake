# Copies the shipped engine beside the executable (cmake -DSRC=... -DDST=... -P copy_engine.cmake).
file(REMOVE_RECURSE ${DST})
if(EXISTS ${SRC})
  file(COPY ${SRC}/ DESTINATION ${DST} USE_SOURCE_PERMISSIONS)
endif()
