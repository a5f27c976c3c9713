# Helpers every subsystem uses to declare its tests, fuzz targets and benchmarks.

set(CORVANE_CMAKE_DIR "${CMAKE_CURRENT_LIST_DIR}")

# corvane_build_paths(<target> NAME VALUE [NAME VALUE ...])
# Folders and helper programs a target's files name (sample data, golden
# images, fonts) reach the code as macros of a generated header,
# "CorvaneBuildPaths.h", never as compiler definitions: a definition holding an
# absolute path changes every file's command line, so each checkout would miss
# the shared compiler cache for the whole target. Only the files that include
# the header see the paths. VALUE may hold generator expressions.
function(corvane_build_paths target)
  set(_body "// Generated: the paths ${target}'s files name.\n#pragma once\n")
  set(_args ${ARGN})
  list(LENGTH _args _n)
  math(EXPR _odd "${_n} % 2")
  if(_n EQUAL 0 OR _odd)
    message(FATAL_ERROR "corvane_build_paths(${target}): NAME VALUE pairs expected")
  endif()
  while(_args)
    list(POP_FRONT _args _name _value)
    string(APPEND _body "#define ${_name} \"${_value}\"\n")
  endwhile()
  set(_dir "${CMAKE_CURRENT_BINARY_DIR}/${target}_paths")
  file(GENERATE OUTPUT "${_dir}/CorvaneBuildPaths.h" CONTENT "${_body}")
  target_include_directories(${target} PRIVATE "${_dir}")
endfunction()

# corvane_test_header()
# GoogleTest and GoogleMock take longer to compile than most test files: they
# are compiled once, as a precompiled header that every test program reuses.
# The header is made by a small program of its own, compiled like the tests
# (the compiler takes a precompiled header only under the same options).
function(corvane_test_header)
  if(CORVANE_LIBFUZZER)
    return()
  endif()
  add_executable(corvane_test_header "${CORVANE_CMAKE_DIR}/TestHeader.cpp")
  target_compile_options(corvane_test_header PRIVATE ${CORVANE_TEST_COMPILE_OPTIONS} ${CORVANE_TEST_QUIET_OPTIONS})
  target_link_libraries(corvane_test_header PRIVATE GTest::gtest GTest::gmock GTest::gtest_main)
  target_precompile_headers(corvane_test_header PRIVATE <gtest/gtest.h> <gmock/gmock.h>)
  # A failing case's seed and the command that replays its order, in every test program.
  add_library(corvane_test_order_note OBJECT "${PROJECT_SOURCE_DIR}/testing/src/TestOrderNote.cpp")
  target_compile_options(corvane_test_order_note PRIVATE ${CORVANE_TEST_COMPILE_OPTIONS})
  target_link_libraries(corvane_test_order_note PRIVATE GTest::gtest)
endfunction()

# corvane_std_header(<target>)
# With CORVANE_STD_PCH (the ci preset) a library or fuzz replay takes the
# standard headers most of our files include from one precompiled header:
# under the sanitizers parsing them is about two seconds of every compile.
# Only standard headers: they mean the same whatever a file defines or
# includes first. GCC takes a header only under the same -fPIC/-fPIE, so
# libraries and programs each have their own; a compile whose options differ
# still builds, reading the headers as text (-Winvalid-pch names it).
function(corvane_std_header target)
  if(NOT CORVANE_STD_PCH OR CORVANE_LIBFUZZER)
    return()
  endif()
  get_target_property(_type ${target} TYPE)
  if(_type STREQUAL "EXECUTABLE")
    set(_from corvane_std_header_exe)
  else()
    set(_from corvane_std_header_lib)
  endif()
  if(NOT TARGET ${_from})
    if(_type STREQUAL "EXECUTABLE")
      add_executable(${_from} "${CORVANE_CMAKE_DIR}/StdHeader.cpp")
    else()
      add_library(${_from} OBJECT "${CORVANE_CMAKE_DIR}/StdHeader.cpp")
    endif()
    target_precompile_headers(${_from} PRIVATE
      <algorithm> <array> <atomic> <chrono> <cmath> <cstdint> <cstdio> <cstdlib> <cstring>
      <fstream> <functional> <istream> <map> <memory> <mutex> <ostream> <set> <sstream>
      <string> <string_view> <unordered_map> <utility> <vector>)
  endif()
  target_precompile_headers(${target} REUSE_FROM ${_from})
endfunction()

# corvane_unity_sources(<out-var> <target> <files...>)
# With CORVANE_UNITY (the ci preset) a target's C++ files (tests, modules and
# subsystem libraries alike) are compiled in
# batches of CORVANE_UNITY_BATCH, each batch one generated file that includes
# them: the headers, GoogleTest's templates and the sanitizers' copies of every
# inline function are then compiled once a batch instead of once a file, which
# more than halves the sanitizer build's compile time. Batches follow the file
# order, so that an edit recompiles one batch and only an added or removed
# file moves the batches after it. A batch names its files by their path
# relative to the generated file, never by an absolute path: another checkout
# of the same sources (CI's fresh clone) then shares the compiler cache.
# Files listed in CORVANE_UNITY_SOLO (paths from the source root) compile on
# their own; the list says why. CORVANE_UNITY_BATCH_<target>, set in the
# target's folder, gives a target of heavy files smaller batches (every compile
# step stays under a minute).
function(corvane_unity_sources out target)
  set(_all ${ARGN})
  set(_size ${CORVANE_UNITY_BATCH})
  if(DEFINED CORVANE_UNITY_BATCH_${target})
    set(_size ${CORVANE_UNITY_BATCH_${target}})
  endif()
  list(LENGTH _all _n)
  if(NOT CORVANE_UNITY OR _n LESS 2)
    set(${out} ${_all} PARENT_SCOPE)
    return()
  endif()
  set(_dir "${CMAKE_CURRENT_BINARY_DIR}/${target}_unity")
  set(_kept)
  set(_batches)
  set(_index 0)
  foreach(_f IN LISTS _all)
    get_filename_component(_abs "${_f}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    if(NOT _abs MATCHES "\\.cpp$")
      list(APPEND _kept "${_f}")
      continue()
    endif()
    # A file's batch is fixed by its place among all of the target's files,
    # so that setting one file apart leaves the other batches as they were.
    math(EXPR _batch "${_index} / ${_size}")
    math(EXPR _index "${_index} + 1")
    file(RELATIVE_PATH _from_root "${CMAKE_SOURCE_DIR}" "${_abs}")
    if(_from_root IN_LIST CORVANE_UNITY_SOLO)
      list(APPEND _kept "${_f}")
      continue()
    endif()
    file(RELATIVE_PATH _rel "${_dir}" "${_abs}")
    string(APPEND _body_${_batch} "#include \"${_rel}\"\n")
    list(APPEND _batches ${_batch})
  endforeach()
  list(REMOVE_DUPLICATES _batches)
  set(_written)
  foreach(_b IN LISTS _batches)
    _corvane_unity_write("${_dir}/unity_${_b}.cpp" "${_body_${_b}}")
    list(APPEND _written "${_dir}/unity_${_b}.cpp")
  endforeach()
  # Batches left over from a target that had more files.
  file(GLOB _old "${_dir}/unity_*.cpp")
  foreach(_f IN LISTS _old)
    if(NOT _f IN_LIST _written)
      file(REMOVE "${_f}")
    endif()
  endforeach()
  set(${out} ${_kept} ${_written} PARENT_SCOPE)
endfunction()

function(_corvane_unity_write path body)
  set(_text "// Generated: one compile for several of the target's files (CORVANE_UNITY).\n")
  string(APPEND _text "// A name clash between them is mended in the files (a name of its own in\n")
  string(APPEND _text "// each anonymous namespace) or, failing that, by CORVANE_UNITY_SOLO.\n")
  # A fixture in an anonymous namespace is only a fault when its file is a
  # header included by several compiles; here each file is a compile's own.
  string(APPEND _text "#if defined(__GNUC__) && !defined(__clang__)\n")
  string(APPEND _text "#pragma GCC diagnostic ignored \"-Wsubobject-linkage\"\n#endif\n${body}")
  # Written only when it changes, so that a configure run recompiles nothing.
  if(EXISTS "${path}")
    file(READ "${path}" _now)
    if(_now STREQUAL _text)
      return()
    endif()
  endif()
  file(WRITE "${path}" "${_text}")
endfunction()

# corvane_test(<name> SOURCES <files...> LIBS <targets...>)
# One GoogleTest executable; its cases are discovered when ctest runs, each a
# test of its own (label "case"). With CORVANE_TEST_SHARD_SIZE above 0 the
# program is also registered as shards of about that many cases (label
# "shard", cmake/TestShards.cmake): a test run picks one of the two labels.
function(corvane_test name)
  if(NOT CORVANE_TESTS)
    return()
  endif()
  cmake_parse_arguments(T "" "" "SOURCES;LIBS" ${ARGN})
  corvane_unity_sources(T_SOURCES ${name} ${T_SOURCES})
  add_executable(${name} ${T_SOURCES})
  if(TARGET corvane_test_order_note)
    target_sources(${name} PRIVATE $<TARGET_OBJECTS:corvane_test_order_note>)
  endif()
  target_compile_options(${name} PRIVATE ${CORVANE_TEST_COMPILE_OPTIONS} ${CORVANE_TEST_QUIET_OPTIONS})
  target_link_libraries(${name} PRIVATE ${T_LIBS} corvane_testing GTest::gtest GTest::gmock GTest::gtest_main)
  if(TARGET corvane_test_header)
    target_precompile_headers(${name} REUSE_FROM corvane_test_header)
  endif()
  gtest_discover_tests(${name}
    WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}"
    DISCOVERY_MODE PRE_TEST
    # Listing a large sanitizer build's tests can take several seconds on a
    # loaded or two-core machine; the default 5 s would drop the whole program.
    DISCOVERY_TIMEOUT 120
    PROPERTIES LABELS case ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;ALSOFT_DRIVERS=null")
  if(CORVANE_TEST_SHARD_SIZE GREATER 0)
    # Read after the discovery's own file, which lists the cases.
    set(_shards "${CMAKE_CURRENT_BINARY_DIR}/${name}_shards.cmake")
    set(_ordered FALSE)
    if(name IN_LIST CORVANE_TEST_ORDERED)
      set(_ordered TRUE)
    endif()
    set(_alone)
    foreach(_entry IN LISTS CORVANE_TEST_ALONE)
      if(_entry MATCHES "^${name}:(.+)$")
        list(APPEND _alone "${CMAKE_MATCH_1}")
      endif()
    endforeach()
    string(REPLACE ";" ":" _alone "${_alone}")
    set(_size ${CORVANE_TEST_SHARD_SIZE})
    foreach(_entry IN LISTS CORVANE_TEST_SHARD_SIZES)
      if(_entry MATCHES "^${name}:([0-9]+)$")
        set(_size ${CMAKE_MATCH_1})
      endif()
    endforeach()
    set(_at_once 0)
    foreach(_entry IN LISTS CORVANE_TEST_SIDE_BY_SIDE)
      if(_entry MATCHES "^${name}:([0-9]+)$")
        set(_at_once ${CMAKE_MATCH_1})
      endif()
    endforeach()
    set(_keep FALSE)
    if(name IN_LIST CORVANE_TEST_KEEP_SHARDS)
      set(_keep TRUE)
    endif()
    file(GENERATE OUTPUT "${_shards}" CONTENT
      "include(\"${CORVANE_CMAKE_DIR}/TestShards.cmake\")
corvane_add_test_shards(${name} \"$<TARGET_FILE:${name}>\" \"${CMAKE_CURRENT_BINARY_DIR}\" ${_size} ${_ordered} \"${_alone}\" ${_at_once} ${_keep})\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${_shards}")
  endif()
endfunction()

# corvane_fuzz(<name> SOURCES <files...> LIBS <targets...> CORPUS <dir>)
# A fuzz target defines LLVMFuzzerTestOneInput. With CORVANE_LIBFUZZER (clang) it
# links libFuzzer; otherwise a small driver replays every file of the corpus, and
# ctest runs that replay under whatever sanitizers the build uses.
function(corvane_fuzz name)
  if(NOT CORVANE_TESTS)
    return()
  endif()
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  if(CORVANE_LIBFUZZER)
    add_executable(${name} ${F_SOURCES})
    target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_test(NAME ${name}.replay COMMAND ${name} -runs=0 ${F_CORPUS})
  else()
    # The replay driver is compiled once and linked into every replay (there
    # are over a hundred; compiling it for each was a twentieth of the build).
    if(NOT TARGET corvane_fuzz_replay_main)
      add_library(corvane_fuzz_replay_main OBJECT "${CORVANE_CMAKE_DIR}/FuzzReplayMain.cpp")
      target_include_directories(corvane_fuzz_replay_main PRIVATE "${PROJECT_SOURCE_DIR}/testing/include")
    endif()
    add_executable(${name} ${F_SOURCES} $<TARGET_OBJECTS:corvane_fuzz_replay_main>)
    corvane_std_header(${name})
    add_test(NAME ${name}.replay COMMAND ${name} ${F_CORPUS})
  endif()
  # The test support (TempFolder: a replay's files go under TMPDIR and are removed).
  target_link_libraries(${name} PRIVATE ${F_LIBS} corvane_testing)
endfunction()

# corvane_bench(<name> SOURCES <files...> LIBS <targets...>)
function(corvane_bench name)
  if(NOT CORVANE_BENCH)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_compile_options(${name} PRIVATE ${CORVANE_TEST_QUIET_OPTIONS})
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark benchmark::benchmark_main)
  # The test support's headers (testsupport/BenchSmoke.h, PairedTiming.h).
  target_include_directories(${name} PRIVATE "${PROJECT_SOURCE_DIR}/testing/include")
  # Each benchmark once, as short as it may run: every one must run to its
  # end without an error (cmake/RunBenchSmoke.sh). Any build with
  # CORVANE_BENCH will do, the sanitized one too (-DCORVANE_BENCH=ON).
  # bench/processes.txt, where a library has one: the benchmarks that need a
  # process of their own, one --benchmark_filter a line (the game's: one game
  # a process, on its own command line).
  set(_processes "")
  if(EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/bench/processes.txt")
    set(_processes "${CMAKE_CURRENT_SOURCE_DIR}/bench/processes.txt")
  endif()
  if(CORVANE_TESTS)
    add_test(NAME bench.smoke.${name} COMMAND bash "${CORVANE_CMAKE_DIR}/RunBenchSmoke.sh" "$<TARGET_FILE:${name}>" ${_processes})
    set_tests_properties(bench.smoke.${name} PROPERTIES LABELS bench TIMEOUT 900
      ENVIRONMENT "SDL_VIDEODRIVER=dummy;SDL_AUDIODRIVER=dummy;ALSOFT_DRIVERS=null;LP_NUM_THREADS=0")
  endif()
endfunction()

# corvane_module(<target> [STATIC] [DEPS <targets...>] [PUBLIC_DEPS <targets...>])
# A platform module laid out as include/<module>/, src/ and tests/: sources and
# tests are picked up by pattern so that one module's files can grow in place.
# Modules are shared libraries: their process-wide state (class registries,
# message queues, the path mapper's cache) must exist once in a process that
# loads several of our libraries. STATIC is for modules only a program links.
function(corvane_module target)
  cmake_parse_arguments(M "STATIC" "" "DEPS;PUBLIC_DEPS;TEST_LIBS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/src/*.cpp")
  if(_src)
    corvane_unity_sources(_src ${target} ${_src})
    if(M_STATIC)
      add_library(${target} STATIC ${_src})
    else()
      add_library(${target} SHARED ${_src})
    endif()
    corvane_std_header(${target})
    target_include_directories(${target} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}/include")
    target_link_libraries(${target} PUBLIC ${M_PUBLIC_DEPS} PRIVATE ${M_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${CMAKE_CURRENT_SOURCE_DIR}/include")
    target_link_libraries(${target} INTERFACE ${M_PUBLIC_DEPS})
  endif()
  file(GLOB _tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp")
  if(_tests)
    corvane_test(${target}_tests SOURCES ${_tests} LIBS ${target} ${M_DEPS} ${M_TEST_LIBS})
  endif()
  file(GLOB _fuzz CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/fuzz/*.cpp")
  foreach(_f IN LISTS _fuzz)
    get_filename_component(_n "${_f}" NAME_WE)
    corvane_fuzz(${_n} SOURCES "${_f}" LIBS ${target} ${M_DEPS}
      CORPUS "${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${_n}")
  endforeach()
  file(GLOB _benches CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/bench/*.cpp")
  if(_benches)
    corvane_bench(${target}_bench SOURCES ${_benches} LIBS ${target} ${M_DEPS} ${M_TEST_LIBS})
  endif()
endfunction()

# corvane_subsystem(<target> [SHARED] [SUBFOLDERS <folders...>]
#                   [PUBLIC_DEPS <targets...>] [DEPS <targets...>] [TEST_LIBS <targets...>])
# A subsystem folder holds one header and one source per class at its top or,
# once it grows past a few dozen files, in the topic subfolders named by
# SUBFOLDERS (their own subfolders too); tests in tests/ (one executable),
# benchmarks in bench/ (one executable, <target>_bench, release preset) and fuzz
# targets in fuzz/ (one per file, replaying fuzz/corpus/<file name without .cpp>/).
# Subfolders are named rather than found, so that a program's main or generated
# tables kept in a subfolder (game/main, testservice/program) never join the
# library. Headers are included by their path from the parent folder, the
# include root: #include "foundation/HvString.h", "scene/nodes/HvNode.h".
function(corvane_subsystem target)
  cmake_parse_arguments(S "SHARED" "" "DEPS;PUBLIC_DEPS;TEST_LIBS;SUBFOLDERS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  foreach(_sub IN LISTS S_SUBFOLDERS)
    if(_sub MATCHES "^(tests|bench|fuzz)$" OR NOT IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/${_sub}")
      message(FATAL_ERROR "corvane_subsystem(${target}): ${_sub} is not a source subfolder")
    endif()
    file(GLOB_RECURSE _sub_src CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${_sub}/*.cpp")
    list(APPEND _src ${_sub_src})
  endforeach()
  get_filename_component(_root "${CMAKE_CURRENT_SOURCE_DIR}" DIRECTORY)
  if(NOT _src)
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${_root}")
    target_link_libraries(${target} INTERFACE ${S_PUBLIC_DEPS})
  else()
    corvane_unity_sources(_src ${target} ${_src})
    # CORVANE_SHARED_GAME_SUBSYSTEMS makes the game's own subsystems shared;
    # the client's stay static where asked, as a plug-in's module is the
    # library its resources and string tables are registered for.
    string(FIND "${CMAKE_CURRENT_SOURCE_DIR}/" "${PROJECT_SOURCE_DIR}/kelvra/" _in_game)
    if(S_SHARED OR (CORVANE_SHARED_GAME_SUBSYSTEMS AND _in_game EQUAL 0))
      add_library(${target} SHARED ${_src})
      if(NOT S_SHARED)
        # Linked static elsewhere, where a library it forgot to name is
        # found in the program: here each names all it uses.
        target_link_options(${target} PRIVATE LINKER:-z,defs)
      endif()
    else()
      add_library(${target} STATIC ${_src})
    endif()
    corvane_std_header(${target})
    target_include_directories(${target} PUBLIC "${_root}")
    target_link_libraries(${target} PUBLIC ${S_PUBLIC_DEPS} PRIVATE ${S_DEPS})
  endif()
  file(GLOB _tests CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp")
  if(_tests)
    corvane_test(${target}_tests SOURCES ${_tests} LIBS ${target} ${S_DEPS} ${S_TEST_LIBS})
  endif()
  file(GLOB _benches CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/bench/*.cpp")
  if(_benches)
    corvane_bench(${target}_bench SOURCES ${_benches} LIBS ${target} ${S_DEPS} ${S_TEST_LIBS})
  endif()
  file(GLOB _fuzz CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/fuzz/*.cpp")
  foreach(_f IN LISTS _fuzz)
    get_filename_component(_n "${_f}" NAME_WE)
    corvane_fuzz(${_n} SOURCES "${_f}" LIBS ${target} ${S_DEPS}
      CORPUS "${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${_n}")
  endforeach()
endfunction()

# corvane_resources(<target> <script> <function> [DEPENDS <files...>])
# Compiles a module's resource script (platform/ui/tools/ResourceScript.h) at
# build time with corvane_rc into a source of the target that defines
# void <function>(HINSTANCE module); the files the script embeds go in DEPENDS.
function(corvane_resources target script function)
  cmake_parse_arguments(R "" "" "DEPENDS" ${ARGN})
  get_filename_component(_script "${script}" ABSOLUTE)
  set(_out "${CMAKE_CURRENT_BINARY_DIR}/${function}.cpp")
  add_custom_command(OUTPUT "${_out}"
    COMMAND corvane_rc "${_script}" "${_out}" "${function}"
    DEPENDS corvane_rc "${_script}" ${R_DEPENDS}
    COMMENT "Compiling the resource script ${script}" VERBATIM)
  target_sources(${target} PRIVATE "${_out}")
endfunction()
