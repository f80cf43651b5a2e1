# ql_library(NAME DEPS...)
#   A static library from the *.cc files of the current directory, except
#   *_test.cc, *_main.cc and *_fuzz.cc (fuzz targets, cmake/QuillonFuzz.cmake). Unit tests (*_test.cc) become one GoogleTest
#   program NAME_test registered with CTest. Include paths are from the
#   repository root ("lib/console/console.h").
function(ql_library name)
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cc)
  list(FILTER srcs EXCLUDE REGEX "_(test|main|fuzz)\\.cc$")
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(ARGN)
    target_link_libraries(${name} PUBLIC ${ARGN})
  endif()
  ql_unit_tests(${name}_test ${name})
endfunction()

# ql_unit_tests(TESTNAME LIBS...): one GoogleTest program from *_test.cc here.
function(ql_unit_tests testname)
  file(GLOB tests CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*_test.cc)
  if(tests)
    add_executable(${testname} ${tests})
    set_target_properties(${testname} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
    target_include_directories(${testname} PRIVATE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${testname} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main GTest::gmock)
    gtest_discover_tests(${testname}
      WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
      PROPERTIES ENVIRONMENT "QL_BIN_DIR=${QL_BIN_DIR};QL_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
      DISCOVERY_TIMEOUT 60)
  endif()
endfunction()

# ql_program(NAME SOURCES... LIBS libs... [SWITCHES table]): a program in
#   build/bin. Every program but the test drivers (ql-test-*) is installed in
#   bin and needs its manual page man/NAME.1.md; SWITCHES names its switch
#   table (a SwitchDef array defined in LIBS), which tests/man/pages.sh
#   compares with the page's switch list (man/README.md).
function(ql_program name)
  cmake_parse_arguments(P "" "SWITCHES" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${P_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PRIVATE ${P_LIBS})
  if(NOT name MATCHES "^ql-test-")
    install(TARGETS ${name} RUNTIME DESTINATION bin)
    set_property(GLOBAL APPEND PROPERTY QL_PROGRAMS ${name})
    set_property(GLOBAL PROPERTY QL_PROGRAM_${name}_SWITCHES "${P_SWITCHES}")
    set_property(GLOBAL PROPERTY QL_PROGRAM_${name}_LIBS "${P_LIBS}")
  endif()
endfunction()
