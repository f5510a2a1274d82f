# One manual page: SOURCE (scdoc) with @PROJECT_VERSION@ set to VERSION and FOOTER (the
# closing section every page shares) added, through SCDOC, then GZIP -9n (no name or time
# stamp in its header) into OUTPUT. scdoc dates the page by SOURCE_DATE_EPOCH when it is
# set, else by today.
set(PROJECT_VERSION ${VERSION})
get_filename_component(directory ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${directory})
configure_file(${SOURCE} ${OUTPUT}.scd @ONLY)
file(READ ${FOOTER} footer)
file(APPEND ${OUTPUT}.scd "\n" "${footer}")
execute_process(COMMAND ${SCDOC} INPUT_FILE ${OUTPUT}.scd OUTPUT_FILE ${OUTPUT}.roff RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "scdoc: ${SOURCE}: ${failed}")
endif()
execute_process(COMMAND ${GZIP} -9n -c INPUT_FILE ${OUTPUT}.roff OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE failed)
if(failed)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "gzip: ${OUTPUT}: ${failed}")
endif()
file(REMOVE ${OUTPUT}.scd ${OUTPUT}.roff)
