// The start-up import from the sample service over the program's own
// fetch: the whole catalogue listed, saved at the close and read back from
// books.xl at the next start.
#include <gtest/gtest.h>

#include "catalogue/CatalogueCache.h"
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
  // 3000 of the sample's 3600 entries: stopped at the cap, a whole table.
  EXPECT_EQ(Panel(1), "总数 3000");
  EXPECT_EQ(View().rowCount, 3001);
  EXPECT_EQ(View().Cell(1, 1), G("数学一年级上册"));
  EXPECT_EQ(View().Cell(IndexColumn, 3000), "3000");
  EXPECT_TRUE(Panel(4).starts_with("大小 ")) << Panel(4);
  EXPECT_TRUE(View().messages.empty());
  EXPECT_TRUE(w.FormClose());
  EXPECT_EQ(fs::file_size(Folder() / BooksFileName), 1050000u);
  EXPECT_EQ(ReadFileBytes(Folder() / VersionFileName),
            ReadFileBytes(service.www / "zxx/ndrs/resources/tch_material/version/data_version.json"));

  settings_.CatalogueHost = "127.0.0.1:1";
  Restarted();
  EXPECT_EQ(View().PanelHistory(2), (std::vector<std::string>{"加载数据中 ...", "加载完成"}));
  EXPECT_EQ(Panel(1), "总数 3000");
  EXPECT_EQ(View().Cell(1, 1), G("数学一年级上册"));
}

}  // namespace
