# Run by cpack once the package's files are staged: the programs lose the
# compiler's .comment and .note sections, as the distribution's own
# packages do. CPACK_STRIP_FILES has stripped their symbols already.
file(GLOB_RECURSE staged LIST_DIRECTORIES false "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*")
foreach(f ${staged})
  if(IS_SYMLINK "${f}")
    continue()
  endif()
  file(READ "${f}" magic LIMIT 4 HEX)
  if(magic STREQUAL "7f454c46")
    execute_process(COMMAND "${CPACK_VELMORA_OBJCOPY}" --remove-section=.comment --remove-section=.note "${f}"
                    RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "cannot strip ${f}")
    endif()
  endif()
endforeach()
