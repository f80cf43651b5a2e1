# ql_fuzz_target(NAME SOURCES src... LIBS libs... [CORPUS dir])
#   A fuzz target: SOURCES define LLVMFuzzerTestOneInput (and optionally
#   LLVMFuzzerInitialize). Its corpus of ours is CORPUS, by default
#   corpus/NAME beside the CMakeLists.txt that declares it.
#   - Plain builds link the target with a replay main and register the CTest
#     test fuzz.NAME, which runs every corpus file through it once, so
#     `make test` replays every corpus (also under the sanitizers).
#   - Fuzz builds (-DQL_FUZZ=ON with clang, `make fuzz`) link it with
#     libFuzzer instead; every target is part of the target fuzz_targets.
function(ql_fuzz_target name)
  cmake_parse_arguments(F "" "CORPUS" "SOURCES;LIBS" ${ARGN})
  if(NOT F_CORPUS)
    set(F_CORPUS ${CMAKE_CURRENT_SOURCE_DIR}/corpus/${name})
  endif()
  if(NOT IS_DIRECTORY ${F_CORPUS})
    message(FATAL_ERROR "fuzz target ${name}: its corpus ${F_CORPUS} does not exist")
  endif()
  set(exe ${name}_fuzz)
  if(QL_FUZZ)
    add_executable(${exe} ${F_SOURCES})
    target_link_options(${exe} PRIVATE -fsanitize=fuzzer)
  else()
    add_executable(${exe} ${F_SOURCES} ${PROJECT_SOURCE_DIR}/fuzz/replay_main.cc)
    add_test(NAME fuzz.${name} COMMAND ${exe} ${F_CORPUS})
  endif()
  set_target_properties(${exe} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/fuzz)
  # Like the unit tests, a fuzz target sees the private headers of the
  # directory that declares it (after its ql_library) and those of its LIBS.
  get_property(own DIRECTORY PROPERTY QL_DIR_INCLUDE)
  if(own)
    target_include_directories(${exe} PRIVATE ${own})
  endif()
  # And the fuzz targets' own helpers ("fuzz/fuzz_support.h").
  set(support ${CMAKE_BINARY_DIR}/include/ql_fuzz)
  if(NOT EXISTS ${support}/fuzz)
    file(MAKE_DIRECTORY ${support})
    file(CREATE_LINK ${PROJECT_SOURCE_DIR}/fuzz ${support}/fuzz SYMBOLIC)
  endif()
  target_include_directories(${exe} PRIVATE ${support})
  target_link_libraries(${exe} PRIVATE ${F_LIBS})
  # `make fuzz` reads this list: one "name<TAB>corpus" line per target.
  set_property(GLOBAL APPEND PROPERTY QL_FUZZ_TARGETS "${name}\t${F_CORPUS}")
  if(TARGET fuzz_targets)
    add_dependencies(fuzz_targets ${exe})
  endif()
endfunction()

# Writes build/fuzz/targets.txt at the end of configuration.
function(ql_fuzz_write_list)
  get_property(targets GLOBAL PROPERTY QL_FUZZ_TARGETS)
  set(text "")
  foreach(t ${targets})
    string(APPEND text "${t}\n")
  endforeach()
  file(WRITE ${CMAKE_BINARY_DIR}/fuzz/targets.txt "${text}")
endfunction()
