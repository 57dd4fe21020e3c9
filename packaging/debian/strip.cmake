# Run by cpack on the staged files, before the package is made: strips the programs as
# dh_strip does, so they also lose the compiler's .comment and .note sections.
file(GLOB Programs "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/*")
if(NOT Programs)
  message(FATAL_ERROR "strip.cmake: no program staged in ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin")
endif()
foreach(Program ${Programs})
  execute_process(COMMAND "${CPACK_ZANTEL_STRIP}" --remove-section=.comment --remove-section=.note
                          "${Program}" COMMAND_ERROR_IS_FATAL ANY)
endforeach()
