# Copies the text file SOURCE to DEST with CR LF line ends, whatever line ends
# SOURCE has:   cmake -DSOURCE=in -DDEST=out [-DCHARSET=CP1251] -P crlf.cmake
# With CHARSET, the UTF-8 text is converted to that character set (by iconv);
# a character it cannot hold fails the step.
if(NOT DEFINED SOURCE OR NOT DEFINED DEST)
  message(FATAL_ERROR "crlf.cmake needs -DSOURCE=... and -DDEST=...")
endif()

# Every expansion stays quoted, so semicolons, quotes and backslashes in the
# text pass through untouched.
file(READ "${SOURCE}" content)
string(REPLACE "\r\n" "\n" content "${content}")
string(REPLACE "\n" "\r\n" content "${content}")
file(WRITE "${DEST}.new" "${content}")
if(CHARSET)
  execute_process(COMMAND iconv -f UTF-8 -t "${CHARSET}"
                  INPUT_FILE "${DEST}.new" OUTPUT_FILE "${DEST}.converted"
                  RESULT_VARIABLE converted ERROR_VARIABLE problem)
  file(REMOVE "${DEST}.new")
  if(NOT converted EQUAL 0)
    file(REMOVE "${DEST}.converted")
    message(FATAL_ERROR "${SOURCE} cannot be written in ${CHARSET}: ${problem}")
  endif()
  file(RENAME "${DEST}.converted" "${DEST}")
else()
  file(RENAME "${DEST}.new" "${DEST}")
endif()
