# The PostgreSQL pass: the engine's tests and the end-to-end cases once more,
# with every dataset of a test made on a private PostgreSQL server
# (tests/pg/server.bash, started by the CTest fixture "pgserver" before the
# first test that needs it and stopped after the last). Such tests carry the
# prefix "pg." and the label "postgresql"; QL_TEST_POSTGRESQL tells
# lib/testing and tests/lib.sh where the server is.
option(QL_PG_TESTS "Run the engine's tests once more on a private PostgreSQL server" ON)
option(QL_PG_E2E "Run the end-to-end cases once more on the private PostgreSQL server" ON)
set(QL_PG_STATE ${CMAKE_BINARY_DIR}/pgserver)
set(QL_PG_ENV "QL_TEST_POSTGRESQL=@${QL_PG_STATE}/conninfo")

if(QL_PG_TESTS OR QL_PG_E2E)
  add_test(NAME pg.server.start COMMAND bash ${PROJECT_SOURCE_DIR}/tests/pg/server.bash start ${QL_PG_STATE})
  set_tests_properties(pg.server.start PROPERTIES FIXTURES_SETUP pgserver LABELS postgresql TIMEOUT 120)
  add_test(NAME pg.server.stop COMMAND bash ${PROJECT_SOURCE_DIR}/tests/pg/server.bash stop ${QL_PG_STATE})
  set_tests_properties(pg.server.stop PROPERTIES FIXTURES_CLEANUP pgserver LABELS postgresql TIMEOUT 120)
endif()

# ql_pg_unit_tests(TARGET): TARGET's GoogleTest cases once more on the server.
function(ql_pg_unit_tests target)
  if(NOT QL_PG_TESTS)
    return()
  endif()
  gtest_discover_tests(${target}
    TEST_PREFIX "pg."
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    # One variable only: gtest_discover_tests passes a list in ENVIRONMENT
    # on as separate words, of which the test would get the first alone.
    PROPERTIES ENVIRONMENT "${QL_PG_ENV}"
               FIXTURES_REQUIRED pgserver LABELS postgresql
    DISCOVERY_TIMEOUT 60)
endfunction()
