# Read by ctest (never by the configure run): registers a test program's cases
# as a few shards, each one process that runs about CORVANE_TEST_SHARD_SIZE of
# them (GoogleTest's own sharding, GTEST_TOTAL_SHARDS and GTEST_SHARD_INDEX).
# Starting a sanitizer build's program and its static set-up costs more than
# most of its cases, so one process per case spent most of the test run on
# start-ups. GoogleTest deals the cases out in turn, one to each shard, so
# that a suite of slow cases is spread over all of the program's shards.
#
# The case count comes from the program's own listing, made by
# gtest_discover_tests just before this file is read (<program>_TESTS).
# The test run shuffles each shard's cases (GTEST_SHUFFLE in the ci test
# preset) with the run's seed (cmake/TestSeed.cmake: CORVANE_TEST_SEED, else
# the commit's); with `ordered` true a program's cases keep their own order
# (CORVANE_TEST_ORDERED, cmake/TestOrder.cmake). Each shard knows its own
# CTest name (CORVANE_TEST_NAME), so that a failing case names the command
# that runs its shard again in the same order (testing/src/TestOrderNote.cpp).
#
# The cases named in `alone` (colon-separated, CORVANE_TEST_ALONE in
# cmake/TestOrder.cmake) run each in a process of its own and in no shard.
#
# With `at_once` above 0 (CORVANE_TEST_SIDE_BY_SIDE) the shards are one test,
# "<program>.shards", that runs them side by side, at most that many processes
# at a time (RunShardsSideBySide.sh): a program whose cases mostly wait then
# holds one of the run's places for about its longest shard rather than for
# the sum of its waits.
#
# A run that starts only a few tests at once says how many in the environment
# (CORVANE_TEST_PLACES, as script/test does; else CTEST_PARALLEL_LEVEL): a
# program then runs in no more shards than that. More would not run sooner,
# and each shard pays the program's start-up, its first case's set-up and the
# leak check at its exit again (a third of a sanitized program's time in
# small shards). Side-by-side programs keep their shards: theirs overlap
# waits.
set(_corvane_shards_dir "${CMAKE_CURRENT_LIST_DIR}")
include("${CMAKE_CURRENT_LIST_DIR}/TestSeed.cmake")
if(NOT DEFINED _corvane_test_seed)
  get_filename_component(_corvane_source_dir "${CMAKE_CURRENT_LIST_DIR}" DIRECTORY)
  corvane_test_seed(_corvane_test_seed _corvane_test_seed_origin "${_corvane_source_dir}")
endif()
function(corvane_add_test_shards name program dir size ordered alone at_once)
  if(NOT DEFINED ${name}_TESTS)
    return()
  endif()
  set(env "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;ALSOFT_DRIVERS=null;GTEST_RANDOM_SEED=${_corvane_test_seed}")
  # Suites named ...X11 need an X server: a test of their own runs them under
  # Xvfb (Limner.x11); the headless shards and alone runs leave them out.
  set(filter ";GTEST_FILTER=-*X11.*")
  if(alone)
    string(REPLACE ":" ";" alone_list "${alone}")
    foreach(case IN LISTS alone_list)
      add_test("${name}.alone.${case}" "${program}")
      set_tests_properties("${name}.alone.${case}" PROPERTIES
        WORKING_DIRECTORY "${dir}" LABELS shard
        ENVIRONMENT "${env};GTEST_FILTER=${case};CORVANE_TEST_NAME=${name}.alone.${case}")
    endforeach()
    set(filter ";GTEST_FILTER=-${alone}:*X11.*")
  endif()
  list(LENGTH ${name}_TESTS cases)
  math(EXPR shards "(${cases} + ${size} - 1) / ${size}")
  if(shards LESS 1)
    set(shards 1)
  endif()
  set(places "$ENV{CORVANE_TEST_PLACES}")
  if(NOT places MATCHES "^[1-9][0-9]*$")
    set(places "$ENV{CTEST_PARALLEL_LEVEL}")
  endif()
  # A program listed in CORVANE_TEST_KEEP_SHARDS (cmake/TestOrder.cmake) keeps
  # its shards: an eighth argument that is true.
  set(keep FALSE)
  if(ARGC GREATER 7)
    set(keep "${ARGV7}")
  endif()
  if(at_once EQUAL 0 AND NOT keep AND places MATCHES "^[1-9][0-9]*$" AND shards GREATER places)
    set(shards ${places})
  endif()
  set(order "")
  if(ordered)
    set(order ";GTEST_SHUFFLE=0")
  endif()
  if(at_once GREATER 0)
    add_test("${name}.shards" bash "${_corvane_shards_dir}/RunShardsSideBySide.sh" "${program}" ${shards} ${at_once})
    set_tests_properties("${name}.shards" PROPERTIES
      WORKING_DIRECTORY "${dir}"
      LABELS shard
      ENVIRONMENT "${env}${order}${filter};CORVANE_TEST_NAME=${name}.shards")
    return()
  endif()
  math(EXPR last "${shards} - 1")
  foreach(i RANGE 0 ${last})
    add_test("${name}.shard${i}" "${program}")
    # The environment is one property value: each item is its own argument.
    set_tests_properties("${name}.shard${i}" PROPERTIES
      WORKING_DIRECTORY "${dir}"
      LABELS shard
      ENVIRONMENT "${env};GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${i}${order}${filter};CORVANE_TEST_NAME=${name}.shard${i}")
  endforeach()
endfunction()
