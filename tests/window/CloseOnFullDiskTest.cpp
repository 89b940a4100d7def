// A save that keeps failing, as on a full disk (a file-size limit fails the
// writes alike), must not hold the user: the first refusal stands, with its
// box; the next close tries once more and goes whatever happens, leaving
// the old books.xl whole and no temporary file behind.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>

#include "catalogue/CatalogueCache.h"
#include "support/BookWindowFixture.h"

namespace {

namespace fs = std::filesystem;

using CloseOnFullDisk = BookWindowFixture;

TEST_F(CloseOnFullDisk, ASaveThatKeepsFailingLetsTheSecondCloseGo) {
  WriteBooksFile(Folder() / BooksFileName, NumberedBooks(3));
  const std::string before = ReadFileBytes(Folder() / BooksFileName);
  auto& w = Started();
  ASSERT_EQ(View().rowCount, 4);
  rlimit saved{};
  getrlimit(RLIMIT_FSIZE, &saved);
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 100000;
  setrlimit(RLIMIT_FSIZE, &small);
  const bool firstClosed = w.FormClose();
  const bool closingAfterTheFirst = w.Closing();
  const bool secondClosed = w.FormClose();
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_FALSE(firstClosed);
  EXPECT_FALSE(closingAfterTheFirst);
  EXPECT_TRUE(secondClosed);
  EXPECT_TRUE(w.Closing());
  ASSERT_EQ(View().messages.size(), 1u) << "the box comes once";
  EXPECT_TRUE(View().messages[0].first.starts_with("无法写入文件")) << View().messages[0].first;
  EXPECT_TRUE(ReadFileBytes(Folder() / BooksFileName) == before) << "the old catalogue stays whole";
  EXPECT_EQ(FilesIn(Folder()), std::vector<fs::path>{BooksFileName}) << "no temporary file is left";
}

}  // namespace
