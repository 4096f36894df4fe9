# The fixture suite_test_home of the tests (CMakeLists.txt), run by ctest
# before the first test and after the last:
#   cmake -DFOLDER=/tmp/suite-test-home-HASH -DSTEP=setup|cleanup -P test_home.cmake
# setup makes FOLDER anew, with home/, runtime/ (owner only, as the XDG
# runtime folder must be) and tmp/, and notes what the user's home and /tmp
# hold. cleanup names what they gained since and fails for the home, and,
# when CI is set, for /tmp entries whose names are of the suite's making
# (Qt's qt_temp-*, the browser's, the programs'): other programs write to
# /tmp too. It names what the tests left in tmp/, and removes FOLDER.
cmake_minimum_required(VERSION 3.25)

set(watched "$ENV{HOME}" "$ENV{HOME}/.config" "$ENV{HOME}/.cache" "$ENV{HOME}/.local/share" /tmp)

# Every entry of the watched folders, one path a line.
function(watched_entries out)
  set(entries)
  foreach(folder IN LISTS watched)
    if(folder STREQUAL "" OR NOT IS_DIRECTORY "${folder}")
      continue()
    endif()
    file(GLOB found LIST_DIRECTORIES true "${folder}/*")
    list(APPEND entries ${found})
  endforeach()
  list(REMOVE_ITEM entries "${FOLDER}")
  set(${out} "${entries}" PARENT_SCOPE)
endfunction()

if(STEP STREQUAL "setup")
  file(REMOVE_RECURSE "${FOLDER}")
  file(MAKE_DIRECTORY "${FOLDER}/home" "${FOLDER}/runtime" "${FOLDER}/tmp")
  file(CHMOD "${FOLDER}/runtime" DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  watched_entries(before)
  string(REPLACE ";" "\n" before "${before}")
  file(WRITE "${FOLDER}/before.txt" "${before}\n")
elseif(STEP STREQUAL "cleanup")
  file(STRINGS "${FOLDER}/before.txt" before)
  watched_entries(after)
  list(REMOVE_ITEM after ${before})
  set(in_home "${after}")
  list(FILTER in_home EXCLUDE REGEX "^/tmp/")
  set(in_tmp "${after}")
  list(FILTER in_tmp INCLUDE REGEX "^/tmp/")
  file(GLOB left LIST_DIRECTORIES true "${FOLDER}/tmp/*")
  if(left)
    list(JOIN left "\n  " left)
    message(STATUS "Left by tests in their temporary folder (now removed):\n  ${left}")
  endif()
  file(REMOVE_RECURSE "${FOLDER}")
  if(EXISTS "${FOLDER}")
    message(SEND_ERROR "cannot remove ${FOLDER}")
  endif()
  # In /tmp only names of the suite's own making count: whatever else runs
  # on the machine meanwhile writes there too.
  set(ours "${in_tmp}")
  list(FILTER ours INCLUDE REGEX "^/tmp/(qt_temp|\\.org\\.chromium|debug-log-fuzz-|suite-|karvex|fixrelay|fixview|daviderez|gps)")
  list(REMOVE_ITEM in_tmp ${ours})
  if(in_tmp)
    list(JOIN in_tmp "\n  " names)
    message(STATUS "New in /tmp since the first test (another program's):\n  ${names}")
  endif()
  if(ours)
    list(JOIN ours "\n  " names)
    if(DEFINED ENV{CI} AND NOT "$ENV{CI}" STREQUAL "")
      message(SEND_ERROR "New in /tmp since the first test, of the suite's making:\n  ${names}")
    else()
      message(STATUS "New in /tmp since the first test, of the suite's making (or of a suite run by hand meanwhile):\n  ${names}")
    endif()
  endif()
  if(in_home)
    list(JOIN in_home "\n  " names)
    message(FATAL_ERROR "New in the home folder since the first test:\n  ${names}")
  endif()
else()
  message(FATAL_ERROR "STEP is setup or cleanup, not \"${STEP}\"")
endif()
