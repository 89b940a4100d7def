// The start-up import from the sample service over the program's own
// fetch: the whole catalogue listed, saved at the close and read back from
// books.xl and the file beside it at the next start.
#include <gtest/gtest.h>

#include "catalogue/CatalogueCache.h"
#include "catalogue/Filter.h"
#include "support/BookWindowFixture.h"
#include "support/Gbk.h"

namespace {

namespace fs = std::filesystem;

using WindowImport = BookWindowFixture;

TEST_F(WindowImport, AFirstStartFetchesTheCatalogueSavesItAndTheNextStartReadsIt) {
  const SampleService service = UseSampleService();
  settings_.CatalogueHost = service.host;
  auto& w = Started();
  EXPECT_EQ(View().PanelHistory(2), (std::vector<std::string>{"读取数据中 ...", "读取数据中 ...1/3",
                                                              "读取数据中 ...2/3", "读取数据中 ...3/3", "读取完成"}));
  // Every one of the sample's 3600 entries, past the 3000 books.xl holds.
  EXPECT_EQ(Panel(1), "总数 3600");
  EXPECT_EQ(View().rowCount, 3601);
  EXPECT_EQ(View().Cell(1, 1), G("数学一年级上册"));
  EXPECT_EQ(View().Cell(IndexColumn, 3000), "3000");
  EXPECT_EQ(View().Cell(IndexColumn, 3600), "3600");
  const std::string last = View().Cell(1, 3600);
  EXPECT_EQ(w.RecordOfRow(3600), 3600);
  EXPECT_TRUE(Panel(4).starts_with("大小 ")) << Panel(4);
  EXPECT_TRUE(View().messages.empty());
  EXPECT_TRUE(w.FormClose());
  EXPECT_EQ(fs::file_size(Folder() / BooksFileName), 1050000u);
  EXPECT_EQ(fs::file_size(Folder() / MoreBooksFileName), 32u + 600u * 350u);
  EXPECT_EQ(ReadFileBytes(Folder() / VersionFileName),
            ReadFileBytes(service.www / "zxx/ndrs/resources/tch_material/version/data_version.json"));

  settings_.CatalogueHost = "127.0.0.1:1";
  auto& w2 = Restarted();
  EXPECT_EQ(View().PanelHistory(2), (std::vector<std::string>{"加载数据中 ...", "加载完成"}));
  EXPECT_EQ(Panel(1), "总数 3600");
  EXPECT_EQ(View().Cell(1, 1), G("数学一年级上册"));
  EXPECT_EQ(View().Cell(1, 3600), last);

  // The filter runs over the whole table: books past the 3000th pass too.
  View().picks.Stage = 1;  // 小学
  w2.cbxNDClick();
  TFilterSelection primary;
  primary.Stage = 1;
  const std::vector<int> passed = FilterBooks(w2.Books(), primary);
  ASSERT_GT(passed.back(), 3000);
  EXPECT_EQ(Panel(1), "当前 " + std::to_string(passed.size()));
  EXPECT_EQ(View().rowCount, static_cast<int>(passed.size()) + 1);
  EXPECT_EQ(w2.RecordOfRow(static_cast<int>(passed.size())), passed.back());
}

}  // namespace
