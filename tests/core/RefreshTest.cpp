/*
 * Runs a catalogue refresh against a scripted service and checks its result, the addresses it
 * asked for and the activity text it showed. Each row of one table gives the version bytes in use,
 * what the service serves and the expected end; the loop builds a fresh service, view and listing
 * for the row, calls RefreshCatalogue once and compares. Activity text passes through the
 * listing's events to the recording view, where it is read from panel 2.
 */
#include <gtest/gtest.h>

#include "catalogue/CatalogueListing.h"
#include "catalogue/Refresh.h"
#include "support/BooksFixture.h"
#include "support/FakeCatalogueService.h"
#include "support/Gbk.h"
#include "support/RecordingView.h"

namespace {

const std::string kRefreshHost = "catalogue.test";
const std::string kRefreshVersionUrl = VersionFileUrl(kRefreshHost);
const std::string kOldVersion = R"({"version":1,"urls":"https://h/old.json"})";
const std::string kNewVersion = R"({"version":2,"urls":"https://h/p1.json,https://h/p2.json"})";

// A part file with one book. The id and title go into the JSON unescaped, so they must hold no
// quotes or backslashes.
std::string Part(const std::string& id, const std::string& title) {
  return R"([{"id":")" + id + R"(","title":")" + title + R"(","tag_list":[{"tag_name":"人教版"}]}])";
}

TEST(Refresh, ComparesTheVersionFileByteForByteAndImportsOnlyANewOne) {
  struct Case {
    const char* name;
    std::optional<std::string> current;  // the version the catalogue in use came from
    std::string served;                  // the service's version file; "" for none
    std::string part2;                   // the second part file; "" for none
    TRefreshResult::TEnd end;
    std::vector<std::string> requested;
    std::string lastActivity;    // UTF-8
    // Stays empty when the refresh succeeds, and also for the empty catalogue, which fails without
    // a failed fetch.
    TFetchFailure failure = {};  // GBK
  };
  // In use: book "a" as the service still has it, and "gone", which it no
  // longer lists.
  const auto inUse = BooksTable({{"语文", "人教版", "a"}, {"英语", "人教版", "gone"}});
  // The parts deliver a and b against a and gone in use: b is added, a keeps its title, gone is
  // deleted, hence 1, 0 and 1.
  const std::string replaced = "书目已更新：新增 1 本，改名 0 本，删去 1 本";
  const std::string notFound = G("服务器答复 404");
  const std::vector<std::string> everything = {kRefreshVersionUrl, "https://h/p1.json", "https://h/p2.json"};
  // With a blank more, both version files hold the same JSON, yet one trailing space makes them
  // differ. In the changed title row, part 2 lists gone under another title, which counts as one
  // renamed, not one added and one deleted.
  const std::vector<Case> cases = {
      {"the same bytes",
       kNewVersion,
       kNewVersion,
       Part("b", "数学"),
       TRefreshResult::TEnd::Current,
       {kRefreshVersionUrl},
       "书目已是最新"},
      {"a new version", kOldVersion, kNewVersion, Part("b", "数学"), TRefreshResult::TEnd::Replaced, everything,
       replaced},
      {"only a blank more", kNewVersion + " ", kNewVersion, Part("b", "数学"), TRefreshResult::TEnd::Replaced,
       everything, replaced},
      {"a catalogue of unknown version", std::nullopt, kNewVersion, Part("b", "数学"), TRefreshResult::TEnd::Replaced,
       everything, replaced},
      {"a title changed", kOldVersion, kNewVersion,
       R"([{"id":"gone","title":"英语（新版）","tag_list":[{"tag_name":"人教版"}]}])", TRefreshResult::TEnd::Replaced,
       everything, "书目已更新：新增 0 本，改名 1 本，删去 0 本"},
      {"no version file",
       kOldVersion,
       "",
       Part("b", "数学"),
       TRefreshResult::TEnd::Failed,
       {kRefreshVersionUrl},
       "更新失败：读取版本数据失败",
       {notFound, kRefreshVersionUrl}},
      {"no version file, version unknown",
       std::nullopt,
       "",
       Part("b", "数学"),
       TRefreshResult::TEnd::Failed,
       {kRefreshVersionUrl},
       "更新失败：读取版本数据失败",
       {notFound, kRefreshVersionUrl}},
      {"a version file that is no JSON",
       kOldVersion,
       "<html>",
       Part("b", "数学"),
       TRefreshResult::TEnd::Failed,
       {kRefreshVersionUrl},
       "更新失败：读取版本数据失败",
       {G("数据格式错误"), kRefreshVersionUrl}},
      {"a part file missing",
       kOldVersion,
       kNewVersion,
       "",
       TRefreshResult::TEnd::Failed,
       everything,
       "更新失败：书目文件 2/2 读取失败",
       {notFound, "https://h/p2.json"}},
      {"no books at all",
       kOldVersion,
       R"({"version":2,"urls":""})",
       "",
       TRefreshResult::TEnd::Failed,
       {kRefreshVersionUrl},
       "更新失败：服务器上的书目是空的"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeCatalogueService service;
    if (!c.served.empty()) service.Serve(kRefreshVersionUrl, c.served);
    service.Serve("https://h/p1.json", Part("a", "语文"));
    // Left unserved, the address answers 404, which the row for a missing part relies on.
    if (!c.part2.empty()) service.Serve("https://h/p2.json", c.part2);
    RecordingView view;
    TCatalogueListing listing(view);

    const TRefreshResult refreshed =
        RefreshCatalogue(c.current, *inUse, kRefreshHost, service.Fetch(), listing.ActivityEvents());

    EXPECT_EQ(refreshed.End, c.end);
    EXPECT_EQ(refreshed.Failure, c.failure);
    EXPECT_EQ(service.requested, c.requested);
    // front() and back() need an entry; a failure here ends the whole test, later rows included.
    ASSERT_FALSE(view.panelHistory[2].empty());
    EXPECT_EQ(view.panelHistory[2].front(), G("检查书目更新 ..."));
    EXPECT_EQ(view.panelHistory[2].back(), G(c.lastActivity));
    EXPECT_TRUE(view.cells.empty()) << "the new books belong to no list yet";
    EXPECT_EQ(view.panels.count(1), 0u);
    if (c.end == TRefreshResult::TEnd::Replaced) {
      ASSERT_TRUE(refreshed.Books);
      // Book a from part 1 plus one from part 2; records count from 1, so a is record 1.
      EXPECT_EQ(refreshed.Books->BookCount, 2);
      EXPECT_EQ((*refreshed.Books)[1].Title.View(), G("语文"));
      // The bytes as served, since the next refresh compares byte for byte.
      EXPECT_EQ(refreshed.VersionFile, c.served);
      EXPECT_TRUE(refreshed.Problem.empty());
    } else {
      EXPECT_FALSE(refreshed.Books);
      // Current and Failed both come without books; a problem text tells them apart.
      EXPECT_EQ(refreshed.End == TRefreshResult::TEnd::Failed, !refreshed.Problem.empty());
    }
  }
}

}  // namespace
