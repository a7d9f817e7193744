# Copies the text file SOURCE to DEST with CR LF line ends, whatever line ends
# SOURCE has:   cmake -DSOURCE=in -DDEST=out -P crlf.cmake
if(NOT DEFINED SOURCE OR NOT DEFINED DEST)
  message(FATAL_ERROR "crlf.cmake needs -DSOURCE=... and -DDEST=...")
endif()

# Every expansion stays quoted, so semicolons, quotes and backslashes in the
# text pass through untouched.
file(READ "${SOURCE}" content)
string(REPLACE "\r\n" "\n" content "${content}")
string(REPLACE "\n" "\r\n" content "${content}")
file(WRITE "${DEST}.new" "${content}")
file(RENAME "${DEST}.new" "${DEST}")
