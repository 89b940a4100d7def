/*
 * Imports the sample service's whole catalogue over the network into a fresh book table and checks
 * what came of it. The import writes to the table and reports through the listing, which passes
 * its texts and rows on to a recording view; the test then compares table, view and saved files
 * with known values.
 */
#include <gtest/gtest.h>
#include <simdjson.h>

#include <memory>

#include "catalogue/CatalogueListing.h"
#include "catalogue/Import.h"
#include "net/FetchUrl.h"
#include "support/Gbk.h"
#include "support/NetworkFetch.h"
#include "support/RecordingView.h"
#include "support/SampleService.h"
#include "support/TempDir.h"

namespace {

TEST(ImportFromService, TakesEveryBookOfTheSampleCatalogue) {
  const SampleService service = SampleService::Load(SAMPLE_SERVICE_DIR);
  const TFetchBody network = NetworkFetch({.ExtraCaBundle = service.caBundle});
  auto books = std::make_unique<TBookTable>();
  RecordingView view;
  // Counted in a wrapper around the real fetch, so the test sees how many requests the import
  // makes without changing their results.
  int fetches = 0;
  TCatalogueListing listing(view);
  const TImportOutcome outcome = ImportCatalogue(
                                     *books, service.host,
                                     [&](const std::string& url, std::size_t padding) {
                                       ++fetches;
                                       return network(url, padding);
                                     },
                                     listing.LoadEvents(*books))
                                     .Outcome;

  EXPECT_EQ(outcome, TImportOutcome::Complete) << "3600 entries in three part files, every one kept";
  EXPECT_EQ(fetches, 4) << "the version file and three part files";
  EXPECT_EQ(books->BookCount, 3600);
  EXPECT_EQ(view.panels[2], G("读取完成"));
  EXPECT_EQ(view.panelHistory[2][3], G("读取数据中 ...3/3"));

  simdjson::dom::parser parser;
  simdjson::dom::element summary = parser.load(service.summary.string());
  std::string_view firstId = summary["first_entries"].at(0)["id"].get_string();
  EXPECT_EQ((*books)[1].Id.View(), firstId);
  EXPECT_EQ((*books)[1].Title.View(), G("数学一年级上册"));
  EXPECT_EQ((*books)[2].Title.View(), G("语文三年级下册"));
  EXPECT_EQ((*books)[3].Title.View(), G("普高·物理必修第一册"));
  // Rows 3000 and 3600 are the last that go to books.xl and to books.xl.more, so rows on both
  // sides of the split must reach the view.
  EXPECT_EQ(view.Cell(1, 3000), std::string((*books)[3000].Title.View()));
  EXPECT_EQ(view.Cell(IndexColumn, 3000), "3000");
  EXPECT_EQ(view.Cell(1, 3600), std::string((*books)[3600].Title.View()));
  EXPECT_EQ(view.Cell(IndexColumn, 3600), "3600");
  EXPECT_TRUE(std::string((*books)[1].PreviewPath.View()).starts_with("https://" + service.host + "/preview/"));
  EXPECT_TRUE(std::string((*books)[1].PreviewPath.View()).ends_with("/"));

  TempDir dir;
  SaveBooks(*books, dir / "books.xl");
  EXPECT_EQ(std::filesystem::file_size(dir / "books.xl"), 1050000u);
  SaveMoreBooks(*books, dir / "books.xl.more");
  // A record takes 350 bytes: 3000 of them fill the 1050000 bytes of books.xl, and the other 600
  // take 210000 here, plus 32 bytes that are not records.
  EXPECT_EQ(std::filesystem::file_size(dir / "books.xl.more"), 32u + 600u * 350u);
}

}  // namespace
