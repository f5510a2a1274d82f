# One manual page: SOURCE (scdoc) with @PROJECT_VERSION@ set to VERSION and FOOTER (the
# closing section every page shares) added, through SCDOC, then GZIP -9n (no name or time
# stamp in its header) into OUTPUT. scdoc dates the page by SOURCE_DATE_EPOCH when it is
# set, else by today.
#
# Each Japanese text of a page has an ASCII form, given on a comment line of its source
# ("; ascii: JAPANESE = ASCII FORM"). The page is rendered twice, as written and with every
# Japanese text in its ASCII form, and the lines where the two differ become a choice
# troff makes by the output device: the Japanese where it has the glyphs (a UTF-8
# locale), the ASCII form elsewhere (the C locale), so man shows either without a warning.
set(PROJECT_VERSION ${VERSION})
get_filename_component(directory ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${directory})
configure_file(${SOURCE} ${OUTPUT}.scd @ONLY)
file(READ ${OUTPUT}.scd page)
file(READ ${FOOTER} footer)
string(APPEND page "\n" "${footer}")

# scdoc's comments start with a semicolon, CMake's list separator: the forms are found
# under a marker of their own.
string(REPLACE "\n; ascii: " "\n@ascii: " marked "${page}")
string(REGEX MATCHALL "\n@ascii: [^\n]*" forms "${marked}")
set(ascii_page "${page}")
foreach(form ${forms})
  string(REGEX MATCH "^\n@ascii: (.+) = (.+)$" valid "${form}")
  if(NOT valid)
    message(FATAL_ERROR "${SOURCE}: an ASCII form is written \"; ascii: JAPANESE = ASCII FORM\":${form}")
  endif()
  string(REPLACE "${CMAKE_MATCH_1}" "${CMAKE_MATCH_2}" ascii_page "${ascii_page}")
endforeach()
string(REGEX MATCH "[^\t\n -~]+" left "${ascii_page}")
if(left)
  message(FATAL_ERROR "${SOURCE}: \"${left}\" has no ASCII form (\"; ascii: ${left} = ...\")")
endif()

file(WRITE ${OUTPUT}.scd "${page}")
file(WRITE ${OUTPUT}.ascii.scd "${ascii_page}")
foreach(variant IN ITEMS scd ascii.scd)
  execute_process(COMMAND ${SCDOC} INPUT_FILE ${OUTPUT}.${variant} OUTPUT_FILE ${OUTPUT}.${variant}.roff
                  RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "scdoc: ${SOURCE}: ${failed}")
  endif()
endforeach()
# Changed lines as ".ie c GLYPH" (true where the device has that glyph, here HIRAGANA
# LETTER A) with the Japanese, ".el" with the ASCII form; diff ends with 1 where it made
# such a choice.
execute_process(COMMAND ${DIFF} --unchanged-group-format=%=
                        "--changed-group-format=.ie c \\[u3042] \\{\\\n%<.\\}\n.el \\{\\\n%>.\\}\n"
                        ${OUTPUT}.scd.roff ${OUTPUT}.ascii.scd.roff
                OUTPUT_FILE ${OUTPUT}.roff RESULT_VARIABLE failed)
if(NOT failed MATCHES "^[01]$")
  message(FATAL_ERROR "diff: ${SOURCE}: ${failed}")
endif()
execute_process(COMMAND ${GZIP} -9n -c INPUT_FILE ${OUTPUT}.roff OUTPUT_FILE ${OUTPUT} RESULT_VARIABLE failed)
if(failed)
  file(REMOVE ${OUTPUT})
  message(FATAL_ERROR "gzip: ${OUTPUT}: ${failed}")
endif()
file(REMOVE ${OUTPUT}.scd ${OUTPUT}.ascii.scd ${OUTPUT}.scd.roff ${OUTPUT}.ascii.scd.roff ${OUTPUT}.roff)
