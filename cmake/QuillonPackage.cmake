# Installation layout and the Debian package (`make package`, CPack).
#
#   bin/                      the programs (ql_program installs each one)
#   lib/quillon/              libqibill.so, the billing library the launcher loads
#   share/quillon/            QUILLON.CTX (data/), the strings file's last place
#   share/man/man1, man5 ...  the manual pages (man/)
#   share/doc/quillon/        README.md, QLAdmin.md, copyright, changelog.gz
#
# The programs find what they need relative to their own directory
# (../share/quillon, ../lib/quillon), so an installation works under any
# prefix and in a scratch root as well as in /usr.

set(QL_DOC_DIR share/doc/quillon)
set(QL_PACKAGE_DIR ${CMAKE_BINARY_DIR}/package)
set(QL_PACKAGE_MAINTAINER "Quillon maintainers <maintainers@quillon.example.org>"
    CACHE STRING "The Maintainer field of the Debian package and its changelog")

# The billing library, when the tree builds it: beside the other programs'
# data, found by the launcher through its run path.
if(TARGET qibill)
  install(TARGETS qibill LIBRARY DESTINATION lib/quillon)
endif()
if(TARGET QIWINBILL)
  set_target_properties(QIWINBILL PROPERTIES INSTALL_RPATH "$ORIGIN/../lib/quillon")
endif()

# Documents: the README, QLAdmin's file formats, the copyright file and the
# Debian changelog (compressed, as Debian wants it).
configure_file(${CMAKE_CURRENT_LIST_DIR}/package/changelog.in ${QL_PACKAGE_DIR}/changelog @ONLY)
add_custom_command(
  OUTPUT ${QL_PACKAGE_DIR}/changelog.gz
  COMMAND gzip -9nkf ${QL_PACKAGE_DIR}/changelog
  DEPENDS ${QL_PACKAGE_DIR}/changelog
  VERBATIM)
add_custom_target(ql_package_docs ALL DEPENDS ${QL_PACKAGE_DIR}/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/README.md ${CMAKE_CURRENT_LIST_DIR}/package/copyright
              ${QL_PACKAGE_DIR}/changelog.gz
        DESTINATION ${QL_DOC_DIR})
install(FILES ${PROJECT_SOURCE_DIR}/admin/README.md DESTINATION ${QL_DOC_DIR} RENAME QLAdmin.md)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quillon)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT ${QL_PACKAGE_MAINTAINER})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${QL_PACKAGE_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Depends from the programs' shared libraries (dpkg-shlibdeps): libc6,
# libstdc++6, libgcc-s1, libsqlite3-0, and libpq5 once the server back end
# links it.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "batch utilities for Quillon document-management datasets")
# The extended description; CPack puts the summary line above it.
set(CPACK_PACKAGE_DESCRIPTION
    "Programs that work in bulk on a Quillon dataset from a command line: change
profile fields over a list of documents (QLChgPro), print profiles, comments,
version histories and activity logs (QLPrnPro), and rebuild or edit the
storage paths of documents, moving their files (QLFixLF), and bill the
activity records into a CSV file, each exactly once (QIWINBILL). QLAdmin
creates, loads, dumps, checks and indexes datasets. Each program has a
manual page.")
include(CPack)

# The package test (tests/package/deb.bash): builds the package with the
# configuration above, unpacks it into a scratch root and runs the installed
# programs there. Sanitizer builds leave it out: their programs need the
# sanitizer runtime and are not what gets packaged.
if(NOT QL_SANITIZE AND NOT QL_FUZZ)
  add_test(NAME e2e.package.deb
           COMMAND bash ${PROJECT_SOURCE_DIR}/tests/package/deb.bash ${CMAKE_BINARY_DIR}/CPackConfig.cmake
           WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(e2e.package.deb PROPERTIES
    ENVIRONMENT "QL_BIN_DIR=${QL_BIN_DIR};QL_SOURCE_DIR=${PROJECT_SOURCE_DIR}"
    TIMEOUT 600)
endif()
