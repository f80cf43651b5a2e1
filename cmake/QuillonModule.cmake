# Include paths: every target sees only the headers of the libraries it links
# (and, for a library, its own). A library's headers are included by their
# path from the repository root ("lib/console/console.h"); each library
# exports just its own directory, through a directory of the build that
# holds one link to it (build/include/<target>/lib/console -> lib/console).
# So a file that includes a header of a library it does not link fails to
# build. The engine exports only its public folder (qlwin/include); its
# internals are seen by the engine, its tests and its fuzz targets alone.

# ql_export_dir(TARGET): the include root of the current directory for
# TARGET (made once), left in QL_DIR_INCLUDE of the directory.
function(ql_export_dir target)
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  set(root ${CMAKE_BINARY_DIR}/include/${target})
  get_filename_component(parent ${root}/${rel} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${rel} SYMBOLIC)
  set_property(DIRECTORY PROPERTY QL_DIR_INCLUDE ${root})
endfunction()

# ql_library(NAME DEPS...)
#   A static library from the *.cc files of the current directory, except
#   *_test.cc, *_main.cc and *_fuzz.cc (fuzz targets, cmake/QuillonFuzz.cmake).
#   It exports the current directory's headers (see above) and links DEPS
#   publicly. Unit tests (*_test.cc) become one GoogleTest program NAME_test
#   registered with CTest.
# ql_library(NAME PUBLIC_INCLUDE DIR DEPS...)
#   The same, but the library exports only DIR (the engine's public folder);
#   the directory's other headers stay private to it and its tests.
function(ql_library name)
  set(deps ${ARGN})
  set(public "")
  if(deps AND "${ARGV1}" STREQUAL "PUBLIC_INCLUDE")
    list(POP_FRONT deps)
    list(POP_FRONT deps public)
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cc)
  list(FILTER srcs EXCLUDE REGEX "_(test|main|fuzz)\\.cc$")
  add_library(${name} STATIC ${srcs})
  ql_export_dir(${name})
  get_property(own DIRECTORY PROPERTY QL_DIR_INCLUDE)
  if(public)
    target_include_directories(${name} PUBLIC ${public} PRIVATE ${own})
  else()
    target_include_directories(${name} PUBLIC ${own})
  endif()
  if(deps)
    target_link_libraries(${name} PUBLIC ${deps})
  endif()
  ql_unit_tests(${name}_test ${name})
endfunction()

# ql_unit_tests(TESTNAME LIBS...): one GoogleTest program from *_test.cc here;
# it also sees the directory's private headers, and links the test-support
# library ql_testing (lib/testing).
function(ql_unit_tests testname)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cc)
  if(tests)
    add_executable(${testname} ${tests})
    set_target_properties(${testname} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    get_property(own DIRECTORY PROPERTY QL_DIR_INCLUDE)
    if(own)
      target_include_directories(${testname} PRIVATE ${own})
    endif()
    target_link_libraries(${testname} PRIVATE ${ARGN} ql_testing
                          GTest::gtest GTest::gtest_main GTest::gmock)
    gtest_discover_tests(${testname}
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      PROPERTIES ENVIRONMENT "QL_BIN_DIR=${QL_BIN_DIR};QL_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
      DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# ql_program(NAME SOURCES... LIBS libs... [PROGRAM def]): a program in
#   build/bin; it sees the headers of the libraries it links. Every program
#   but the test drivers (ql-test-*) is installed in bin and needs its manual
#   page man/NAME.1.md. PROGRAM names its ProgramDef (defined in one of LIBS,
#   declared in its header): tests/man/pages.sh compares the page's switch
#   list with the ProgramDef's switch table (man/README.md).
function(ql_program name)
  cmake_parse_arguments(P "" "PROGRAM" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  if(NOT name MATCHES "^ql-test-")
    install(TARGETS ${name} RUNTIME DESTINATION bin)
    set_property(GLOBAL APPEND PROPERTY QL_PROGRAMS ${name})
    set_property(GLOBAL PROPERTY QL_PROGRAM_${name}_DEF "${P_PROGRAM}")
    set_property(GLOBAL PROPERTY QL_PROGRAM_${name}_LIBS "${P_LIBS}")
  endif()
endfunction()
