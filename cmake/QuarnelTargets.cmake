# Helpers shared by every target of the project.

set(QUARNEL_WARNINGS -Wall -Wextra -Wno-unused-parameter -Wno-missing-field-initializers)
if(QUARNEL_WERROR)
  list(APPEND QUARNEL_WARNINGS -Werror)
endif()

if(QUARNEL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(QUARNEL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "QUARNEL_FUZZ needs clang: configure with CXX=clang++-14 CC=clang-14")
  endif()
  add_custom_target(fuzzers)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(QUARNEL_FUZZ_PLAIN)
  # Without libFuzzer: each target's main only replays the files it is given
  # (fuzz/CMakeLists.txt makes that driver).
  add_custom_target(fuzzers)
endif()

# quarnel_target_defaults(<target>): warnings for our own code.
function(quarnel_target_defaults target)
  target_compile_options(${target} PRIVATE ${QUARNEL_WARNINGS})
endfunction()

# quarnel_add_fuzzer(<name> <source>...): a libFuzzer target over the host and the
# given sources; its seed corpus is fuzz/corpus/<name>/. With QUARNEL_FUZZ_PLAIN
# instead, the same target with a plain main that replays the files named on
# its command line (fuzz/plain_driver.cpp).
function(quarnel_add_fuzzer name)
  if(NOT QUARNEL_FUZZ AND NOT QUARNEL_FUZZ_PLAIN)
    return()
  endif()
  cmake_parse_arguments(FZ "" "" "LIBS" ${ARGN})
  add_executable(fuzz_${name} ${FZ_UNPARSED_ARGUMENTS})
  target_link_libraries(fuzz_${name} PRIVATE quarnel_host ${FZ_LIBS})
  if(QUARNEL_FUZZ)
    target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
  else()
    target_link_libraries(fuzz_${name} PRIVATE quarnel_fuzz_plain_driver)
  endif()
  set_target_properties(fuzz_${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/fuzz")
  add_dependencies(fuzzers fuzz_${name})
endfunction()

# quarnel_add_plugin(<name> SOURCES <file>... [LIBS <lib>...]):
#   <name>_core   static library with the engine, linked by the tests;
#   <name>        the shared plug-in the launcher loads, built from plugin_entry.cpp.
function(quarnel_add_plugin name)
  cmake_parse_arguments(PL "" "ENTRY" "SOURCES;LIBS" ${ARGN})
  add_library(${name}_core STATIC ${PL_SOURCES})
  target_link_libraries(${name}_core PUBLIC quarnel_host ${PL_LIBS})
  target_include_directories(${name}_core PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
  quarnel_target_defaults(${name}_core)
  if(QUARNEL_UNITY_ENGINES)
    quarnel_target_speedups(${name}_core PCH engine.h)
  else()
    quarnel_target_speedups(${name}_core PCH engine.h NO_UNITY)
  endif()
  add_library(${name} MODULE ${PL_ENTRY})
  target_link_libraries(${name} PRIVATE ${name}_core)
  quarnel_target_defaults(${name})
  set_target_properties(${name} PROPERTIES
    PREFIX "" OUTPUT_NAME "${name}" LIBRARY_OUTPUT_DIRECTORY "${QUARNEL_PLUGIN_DIR}")
endfunction()

# Compile-time speed-ups every target made by the functions here gets:
#  - unity builds: a target's sources compiled in batches of QUARNEL_UNITY_BATCH;
#  - precompiled headers: the standard library, the host's widest headers and,
#    for the tests, GoogleTest (cmake/pch/*.h).
# Opting out, when merged code breaks a unity batch (two files defining the same
# name in anonymous namespaces, a macro left defined, a `using namespace`):
#  - one file: add its path to QUARNEL_UNITY_SKIP_FILES in cmake/UnitySkip.cmake,
#    or set the source property SKIP_UNITY_BUILD_INCLUSION in its CMakeLists.txt;
#  - one target: add it to QUARNEL_UNITY_SKIP_TARGETS there, or
#    set_target_properties(<target> PROPERTIES UNITY_BUILD OFF) after creating it;
#  - everything: -DQUARNEL_UNITY=OFF (and -DQUARNEL_PCH=OFF for the headers).
option(QUARNEL_UNITY "Compile each target's sources in batches (unity build)" ON)
option(QUARNEL_PCH "Precompile the widest headers" ON)
# Test files are full of same-named helpers (kRate, a Case struct per file) and
# gain little once GoogleTest is precompiled: they are compiled one by one.
option(QUARNEL_UNITY_TESTS "Unity builds for the test programs too" OFF)
# Plug-ins are written side by side by several people, each file with its own
# file-local constants and helpers: they compile file by file until every
# engine is known to be unity-clean.
option(QUARNEL_UNITY_ENGINES "Unity builds for the engine plug-ins too" OFF)
set(QUARNEL_UNITY_BATCH 8 CACHE STRING "Sources per unity batch")
include(UnitySkip)

# quarnel_target_speedups(<target> PCH <header> [NO_UNITY]): unity batches (unless
# NO_UNITY) and the given precompiled header for a target of this directory.
function(quarnel_target_speedups target)
  cmake_parse_arguments(SU "NO_UNITY" "PCH" "" ${ARGN})
  get_target_property(sources ${target} SOURCES)
  list(LENGTH sources count)
  if(count LESS 2)
    return()
  endif()
  if(QUARNEL_UNITY AND NOT SU_NO_UNITY AND NOT target IN_LIST QUARNEL_UNITY_SKIP_TARGETS)
    set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${QUARNEL_UNITY_BATCH})
    foreach(source ${sources})
      get_filename_component(path "${source}" ABSOLUTE)
      file(RELATIVE_PATH path "${PROJECT_SOURCE_DIR}" "${path}")
      if(path IN_LIST QUARNEL_UNITY_SKIP_FILES)
        set_source_files_properties(${source} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endif()
  if(QUARNEL_PCH AND SU_PCH)
    target_precompile_headers(${target} PRIVATE "${PROJECT_SOURCE_DIR}/cmake/pch/${SU_PCH}")
  endif()
endfunction()
