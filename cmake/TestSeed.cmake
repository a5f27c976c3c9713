# The seed of the test order: GoogleTest shuffles each test process's cases
# with it (GTEST_RANDOM_SEED, set by cmake/TestShards.cmake). It is
# CORVANE_TEST_SEED when that is set (1 to 99999), else it comes from the
# source tree's commit, so that one commit always runs in one order and the
# next commit in another. Read by ctest through TestShards.cmake and by
# script/test, which prints it:
#   cmake -DCORVANE_SOURCE_DIR=DIR -P cmake/TestSeed.cmake   prints "SEED ORIGIN"
function(corvane_test_seed out_seed out_origin source_dir)
  set(seed "$ENV{CORVANE_TEST_SEED}")
  if(NOT "${seed}" STREQUAL "")
    if(NOT seed MATCHES "^[1-9][0-9]?[0-9]?[0-9]?[0-9]?$")
      message(FATAL_ERROR "CORVANE_TEST_SEED must be a number from 1 to 99999, not '${seed}'")
    endif()
    set(${out_seed} "${seed}" PARENT_SCOPE)
    set(${out_origin} "CORVANE_TEST_SEED" PARENT_SCOPE)
    return()
  endif()
  find_program(_corvane_git git)
  set(hash "")
  if(_corvane_git)
    execute_process(COMMAND "${_corvane_git}" -C "${source_dir}" rev-parse HEAD
      OUTPUT_VARIABLE hash OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
    if(failed)
      set(hash "")
    endif()
  endif()
  if(NOT hash MATCHES "^[0-9a-f]+$")
    # A tree without its history (an unpacked archive): one order, said so.
    set(${out_seed} 1 PARENT_SCOPE)
    set(${out_origin} "no commit" PARENT_SCOPE)
    return()
  endif()
  # GoogleTest takes 1 to 99999 (0 would be the clock's).
  string(SUBSTRING "${hash}" 0 7 head)
  math(EXPR seed "0x${head} % 99999 + 1")
  string(SUBSTRING "${hash}" 0 12 short)
  set(${out_seed} "${seed}" PARENT_SCOPE)
  set(${out_origin} "commit ${short}" PARENT_SCOPE)
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  corvane_test_seed(_seed _origin "${CORVANE_SOURCE_DIR}")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E echo "${_seed} ${_origin}")
endif()
