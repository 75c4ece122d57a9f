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
endif()

# quarnel_target_defaults(<target>): warnings for our own code.
function(quarnel_target_defaults target)
  target_compile_options(${target} PRIVATE ${QUARNEL_WARNINGS})
endfunction()

# quarnel_add_fuzzer(<name> <source>...): a libFuzzer target over the host and the
# given sources; its seed corpus is fuzz/corpus/<name>/.
function(quarnel_add_fuzzer name)
  if(NOT QUARNEL_FUZZ)
    return()
  endif()
  cmake_parse_arguments(FZ "" "" "LIBS" ${ARGN})
  add_executable(fuzz_${name} ${FZ_UNPARSED_ARGUMENTS})
  target_link_libraries(fuzz_${name} PRIVATE quarnel_host ${FZ_LIBS})
  target_link_options(fuzz_${name} PRIVATE -fsanitize=fuzzer)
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
  add_library(${name} MODULE ${PL_ENTRY})
  target_link_libraries(${name} PRIVATE ${name}_core)
  quarnel_target_defaults(${name})
  set_target_properties(${name} PROPERTIES
    PREFIX "" OUTPUT_NAME "${name}" LIBRARY_OUTPUT_DIRECTORY "${QUARNEL_PLUGIN_DIR}")
endfunction()
