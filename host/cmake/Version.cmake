# The version text: the configure time as year.month.day.hourminute and the git
# revision ("2026.12.15.0612-9786074-dirty"), or CLACKMOOR_VERSION when given.
function(clackmoor_version out)
  if(CLACKMOOR_VERSION)
    set(${out} "${CLACKMOOR_VERSION}" PARENT_SCOPE)
    return()
  endif()
  string(TIMESTAMP stamp "%Y.%m.%d.%H%M")
  set(rev "local")
  find_package(Git QUIET)
  if(GIT_FOUND)
    execute_process(
      COMMAND "${GIT_EXECUTABLE}" describe --always --dirty
      WORKING_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
      OUTPUT_VARIABLE described OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE failed ERROR_QUIET)
    if(NOT failed AND described)
      set(rev "${described}")
    endif()
  endif()
  set(${out} "${stamp}-${rev}" PARENT_SCOPE)
endfunction()

# Run as a script (cmake -P host/cmake/Version.cmake from the project's
# folder), it prints the version text, so packages carry the same one.
if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  clackmoor_version(_text)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${_text}")
endif()
