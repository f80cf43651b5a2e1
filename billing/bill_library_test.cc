// Finding and loading the billing library, and the command line it gets.
#include "billing/bill_library.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <string>

namespace {

// With QL_BIN_DIR unset this is empty, and the load test then looks for the bare name on the
// system's library path.
std::string BinDir() {
  const char* dir = std::getenv("QL_BIN_DIR");
  return dir != nullptr ? std::string(dir) + "/" : std::string();
}

TEST(BillLibraryTest, TheEnvironmentThenBesideTheProgramThenTheSystemPath) {
  char tmpl[] = "/tmp/qibill-path-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  std::string dir = std::string(tmpl) + "/";
  EXPECT_EQ(BillLibraryPath("/opt/bill/libother.so", dir), "/opt/bill/libother.so");
  // The scratch directory holds no library yet, so an empty variable and an unset one both fall
  // through to the bare name.
  EXPECT_EQ(BillLibraryPath("", dir), "libqibill.so");
  EXPECT_EQ(BillLibraryPath(nullptr, dir), "libqibill.so");
  EXPECT_EQ(BillLibraryPath(nullptr, ""), "libqibill.so");
  // An empty file will do, as the lookup tests for existence and does not open it.
  std::ofstream(dir + "libqibill.so") << "";
  EXPECT_EQ(BillLibraryPath(nullptr, dir), dir + "libqibill.so");
  EXPECT_EQ(BillLibraryPath("/opt/bill/libother.so", dir), "/opt/bill/libother.so");
  ASSERT_EQ(system(("rm -rf " + dir).c_str()), 0);
}

TEST(BillLibraryTest, ALibraryOrACallThatCannotBeLoadedIsNamed) {
  BillLibrary lib;
  std::string error;
  EXPECT_FALSE(LoadBillLibrary("/nonexistent/libqibill.so", &lib, &error));
  // Just the start is compared, because the rest is the loader's own wording.
  EXPECT_EQ(error.rfind("Cannot load the billing library /nonexistent/libqibill.so: ", 0), 0u) << error;
  EXPECT_EQ(lib.handle, nullptr);
  // A real library without the billing calls.
  EXPECT_FALSE(LoadBillLibrary("libsqlite3.so.0", &lib, &error));
  // Both calls are missing there; BillStart is named because it is tested first.
  EXPECT_EQ(error, "The billing library libsqlite3.so.0 has no BillStart call.");
  EXPECT_EQ(lib.start, nullptr);
  ASSERT_TRUE(LoadBillLibrary(BinDir() + "libqibill.so", &lib, &error)) << error;
  EXPECT_NE(lib.start, nullptr);
  EXPECT_NE(lib.end, nullptr);
}

TEST(BillLibraryTest, ArgumentsAreJoinedWithSingleBlanks) {
  char prog[] = "QIWINBILL", a[] = "/data=/srv/ds", b[] = "", c[] = "/o=x  y.csv";
  char* argv[] = {prog, a, b, c, nullptr};
  EXPECT_EQ(JoinArguments(1, argv), "");
  EXPECT_EQ(JoinArguments(2, argv), "/data=/srv/ds");
  // The empty argument still gets its blank, hence two in a row before /o=; blanks inside an
  // argument are kept.
  EXPECT_EQ(JoinArguments(4, argv), "/data=/srv/ds  /o=x  y.csv");
}

}  // namespace
