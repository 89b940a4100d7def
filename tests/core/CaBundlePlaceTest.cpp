// Where a program finds the certificate bundle it was built with: beside
// itself, else in the share folder of the prefix it was installed into,
// wherever that prefix lies.

#include <gtest/gtest.h>

#include "CaBundlePlace.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;

struct BundleCase {
  const char* name;
  bool beside;  // bin/ca.pem
  bool shared;  // share/chengye-textbooks/ca.pem
  const char* found;
};

void PrintTo(const BundleCase& c, std::ostream* os) { *os << c.name; }

class CaBundlePlaceTest : public ::testing::TestWithParam<BundleCase> {};

TEST_P(CaBundlePlaceTest, BesideTheProgramFirstThenThePrefixsShareFolder) {
  const BundleCase& c = GetParam();
  TempDir prefix;
  fs::create_directories(prefix / "bin");
  fs::create_directories(prefix / "share/chengye-textbooks");
  if (c.beside) WriteFileBytes(prefix / "bin/ca.pem", "beside");
  if (c.shared) WriteFileBytes(prefix / "share/chengye-textbooks/ca.pem", "shared");
  EXPECT_EQ(CaBundlePlace(prefix / "bin", "ca.pem"), prefix / c.found);
}

INSTANTIATE_TEST_SUITE_P(Cases, CaBundlePlaceTest,
                         ::testing::Values(BundleCase{"BuildTreeOrUnpackedFolder", true, false, "bin/ca.pem"},
                                           BundleCase{"InstalledTree", false, true, "share/chengye-textbooks/ca.pem"},
                                           BundleCase{"BesideWinsOverTheShareFolder", true, true, "bin/ca.pem"},
                                           BundleCase{"NowhereNamesTheOneBeside", false, false, "bin/ca.pem"}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST(CaBundlePlace, NoNameNoBundle) {
  TempDir prefix;
  EXPECT_EQ(CaBundlePlace(prefix.path(), ""), fs::path());
}

// A folder named like the bundle is no bundle.
TEST(CaBundlePlace, OnlyAFileCounts) {
  TempDir prefix;
  fs::create_directories(prefix / "bin/ca.pem");
  fs::create_directories(prefix / "share/chengye-textbooks");
  WriteFileBytes(prefix / "share/chengye-textbooks/ca.pem", "shared");
  EXPECT_EQ(CaBundlePlace(prefix / "bin", "ca.pem"), prefix / "share/chengye-textbooks/ca.pem");
}

}  // namespace
