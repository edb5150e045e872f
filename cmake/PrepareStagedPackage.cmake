# CPack pre-build script: refuses a sanitized build, then drops the .comment
# and .note sections from the staged programs (as dh_strip does), so the
# package carries no compiler banners. CPACK_TEMPORARY_INSTALL_DIRECTORY is
# the staging root.
if(CPACK_TABULON_SANITIZED)
  message(FATAL_ERROR "this build has TABULON_SANITIZE=ON: package a normal build instead")
endif()
if(NOT CPACK_TABULON_STRIP)
  message(FATAL_ERROR "no strip program was found when the build was configured")
endif()
foreach(program IN LISTS CPACK_TABULON_PACKAGED_PROGRAMS)
  set(file ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}/${program})
  if(NOT EXISTS ${file})
    message(FATAL_ERROR "${file} is not staged")
  endif()
  execute_process(COMMAND ${CPACK_TABULON_STRIP} --remove-section=.comment --remove-section=.note ${file}
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "strip ${file} failed: ${status}")
  endif()
endforeach()
