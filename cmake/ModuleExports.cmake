# corvane_module_exports(<target> [ENTRY_POINTS <names...>])
# A component module (a shared library programs load by its file name) exports
# its entry points and nothing else: in a program that links or loads several
# modules no module's own code can then be bound to another's. The entry points
# default to the six every component module has. The module's tests, benchmarks
# and fuzz targets in the same folder call what the module keeps to itself, so
# they link its objects instead of the library, with CORVANE_MODULE_FILE naming
# the library's file (testsupport/ModuleEntry.h calls its entry points). Call
# it after every
# target_sources of the module and after its tests are defined.
include_guard(GLOBAL)

function(corvane_module_exports target)
  cmake_parse_arguments(E "" "" "ENTRY_POINTS" ${ARGN})
  if(NOT E_ENTRY_POINTS)
    set(E_ENTRY_POINTS DllGetClassObject DllCanUnloadNow DllRegisterServer DllUnregisterServer DllGetVersionInfo
        DllReleaseVersionInfo)
  endif()
  list(JOIN E_ENTRY_POINTS ";\n    " _names)
  set(_script "${CMAKE_CURRENT_BINARY_DIR}/${target}.exports")
  file(CONFIGURE OUTPUT "${_script}" CONTENT "{\n  global:\n    ${_names};\n  local:\n    *;\n};\n")
  target_link_options(${target} PRIVATE "LINKER:--version-script=${_script}")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS "${_script}")

  get_target_property(_own ${target} LINK_LIBRARIES)
  get_property(_targets DIRECTORY PROPERTY BUILDSYSTEM_TARGETS)
  foreach(_t IN LISTS _targets)
    if(_t STREQUAL target)
      continue()
    endif()
    get_target_property(_libs ${_t} LINK_LIBRARIES)
    if(NOT _libs OR NOT target IN_LIST _libs)
      continue()
    endif()
    list(REMOVE_ITEM _libs ${target})
    if(_own)
      list(APPEND _libs ${_own})
    endif()
    set_property(TARGET ${_t} PROPERTY LINK_LIBRARIES ${_libs})
    target_sources(${_t} PRIVATE $<TARGET_OBJECTS:${target}>)
    target_include_directories(${_t} PRIVATE $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${_t} PRIVATE "CORVANE_MODULE_FILE=\"$<TARGET_FILE:${target}>\"")
    add_dependencies(${_t} ${target})
  endforeach()
endfunction()
