# A fresh prefix holding only what `cmake --install` puts there. Given
# PROGRAM, that build of the program replaces the one installed
# (INSTALLED_PROGRAM).
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} COMMAND_ERROR_IS_FATAL ANY)
if(DEFINED PROGRAM)
  file(COPY_FILE ${PROGRAM} ${INSTALLED_PROGRAM})
endif()
