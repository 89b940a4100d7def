#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "catalogue/Import.h"
#include "support/Gbk.h"
#include "support/RecordingView.h"

namespace {

const std::string kHost = "catalogue.test";
const std::string kVersion = VersionFileUrl(kHost);

// Stands in for the service: serves UTF-8 documents the way the fetch hands
// them on, as GBK, and records what was asked for.
class FakeService {
 public:
  void Serve(const std::string& url, const std::string& utf8Body) { bodies_[url] = *gbk::FromUtf8(utf8Body); }
  TFetchText Fetch() {
    return [this](const std::string& url) {
      requested.push_back(url);
      auto it = bodies_.find(url);
      return it == bodies_.end() ? std::string() : it->second;
    };
  }
  std::vector<std::string> requested;

 private:
  std::map<std::string, std::string> bodies_;
};

std::string Entry(const std::string& id, const std::string& title, const std::string& more = "") {
  return R"({"id":")" + id + R"(","title":")" + title + "\"" + more + "}";
}

std::string Array(const std::vector<std::string>& entries) {
  std::string out = "[";
  for (const auto& e : entries) out += (out.size() > 1 ? "," : "") + e;
  return out + "]";
}

class ImportTest : public ::testing::Test {
 protected:
  bool Import() { return ImportCatalogue(*books_, view_, kHost, service_.Fetch()); }

  void ServeVersion(const std::string& urls) { service_.Serve(kVersion, R"({"version":3,"urls":")" + urls + "\"}"); }

  std::unique_ptr<TBookTable> books_ = std::make_unique<TBookTable>();
  RecordingView view_;
  FakeService service_;
};

TEST_F(ImportTest, NoPartFilesEndsNormallyWithNothingStored) {
  for (const std::string& version : {std::string(R"({"version":3})"), std::string(R"({"urls":""})")}) {
    service_.Serve(kVersion, version);
    view_ = {};
    EXPECT_TRUE(Import());
    EXPECT_EQ(view_.panelHistory[2], (std::vector<std::string>{G("读取数据中 ..."), G("读取完成")}));
    EXPECT_EQ(books_->BookCount, 0);
  }
  EXPECT_EQ(service_.requested, (std::vector<std::string>{kVersion, kVersion}));
}

TEST_F(ImportTest, StoresEveryEntryOfEveryPartInOrderAndListsItAtOnce) {
  ServeVersion("https://h/p1.json, https://h/p2.json");
  service_.Serve("https://h/p1.json", Array({Entry("id-1", "数学一年级上册"), Entry("id-2", "语文")}));
  service_.Serve("https://h/p2.json", Array({Entry("id-3", "英语")}));

  EXPECT_TRUE(Import());
  EXPECT_EQ(books_->BookCount, 3);
  EXPECT_EQ((*books_)[1].Id.View(), "id-1");
  EXPECT_EQ((*books_)[3].Title.View(), G("英语"));
  EXPECT_EQ(view_.Cell(1, 1), G("数学一年级上册"));
  EXPECT_EQ(view_.Cell(IndexColumn, 3), "3");
  EXPECT_EQ(view_.panelHistory[2], (std::vector<std::string>{G("读取数据中 ..."), G("读取数据中 ...1/2"),
                                                             G("读取数据中 ...2/2"), G("读取完成")}));
  EXPECT_EQ(view_.repaints, 3);
  EXPECT_EQ(view_.rowCount, -1) << "the row count is the caller's";
  EXPECT_EQ(view_.panels.count(1), 0u);
}

TEST_F(ImportTest, FailureExitsLeaveTheirTextAndWhatWasStored) {
  struct Case {
    const char* name;
    std::string versionBody;  // "" for no reply
    std::string part2Body;
    std::string panel;
    int stored;
  };
  const std::string urls = R"({"urls":"https://h/p1.json,https://h/p2.json"})";
  const std::string part1 = Array({Entry("a", "语文"), Entry("b", "数学")});
  const std::vector<Case> cases = {
      {"no version file", "", "", "读取版本数据失败", 0},
      {"version file unreadable", "{\"urls\":", "", "读取版本数据失败", 0},
      {"list unreadable", R"({"urls":"\"https://h/p1.json"})", "", "读取数据中 ...", 0},
      {"second part missing", urls, "", "读取数据中 ...2/2", 2},
      {"second part unreadable", urls, "[{", "读取数据中 ...2/2", 2},
      {"second part no array", urls, R"({"id":"x"})", "读取数据中 ...2/2", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    books_ = std::make_unique<TBookTable>();
    view_ = {};
    service_ = {};
    if (!c.versionBody.empty()) service_.Serve(kVersion, c.versionBody);
    service_.Serve("https://h/p1.json", part1);
    if (!c.part2Body.empty()) service_.Serve("https://h/p2.json", c.part2Body);

    EXPECT_FALSE(Import());
    EXPECT_EQ(view_.panels[2], G(c.panel));
    EXPECT_EQ(books_->BookCount, c.stored);
    EXPECT_EQ(view_.cells.size(), 3u * static_cast<std::size_t>(c.stored));
  }
}

TEST_F(ImportTest, EmptyAddressBetweenTwoCommasIsFetchedAndEndsTheImport) {
  ServeVersion("https://h/p1.json,,https://h/p2.json");
  service_.Serve("https://h/p1.json", Array({Entry("a", "语文")}));
  service_.Serve("https://h/p2.json", Array({Entry("b", "数学")}));
  EXPECT_FALSE(Import());
  EXPECT_EQ(service_.requested, (std::vector<std::string>{kVersion, "https://h/p1.json", ""}));
  EXPECT_EQ(view_.panels[2], G("读取数据中 ...2/3"));
  EXPECT_EQ(books_->BookCount, 1);
}

TEST_F(ImportTest, EditionIsTheFirstTagNameWithBan) {
  struct Case {
    const char* name;
    std::string more;
    std::string edition;
  };
  const std::vector<Case> cases = {
      {"second of three", R"(,"tag_list":[{"tag_name":"小学"},{"tag_name":"人教版"},{"tag_name":"北师大版"}])",
       "人教版"},
      {"no tag has it", R"(,"tag_list":[{"tag_name":"小学"},{"tag_name":"数学"}])", ""},
      {"no tag list", "", ""},
      {"tag list no array", R"(,"tag_list":{"tag_name":"人教版"})", ""},
      {"name not a string", R"(,"tag_list":[{"tag_name":{"版":1}}])", R"({"版":1})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    books_ = std::make_unique<TBookTable>();
    ServeVersion("https://h/p1.json");
    service_.Serve("https://h/p1.json", Array({Entry("a", "数学", c.more)}));
    EXPECT_TRUE(Import());
    EXPECT_EQ((*books_)[1].Edition.View(), G(c.edition));
  }
}

TEST_F(ImportTest, PreviewPathIsTheFirstPagesFolder) {
  const std::string longFolder = "https://h/" + std::string(190, 'p') + "/";
  struct Case {
    const char* name;
    std::string slide;  // "" for no preview member
    std::string path;
  };
  const std::vector<Case> cases = {
      {"folder kept with its slash", "https://r.test/books/abc/1.jpg", "https://r.test/books/abc/"},
      {"no slash keeps it whole", "cover.jpg", "cover.jpg"},
      {"missing", "", ""},
      {"slash beyond the field is cut off", longFolder + "1.jpg", longFolder.substr(0, 180)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    books_ = std::make_unique<TBookTable>();
    ServeVersion("https://h/p1.json");
    const std::string more = c.slide.empty() ? "" : R"(,"custom_properties":{"preview":{"Slide1":")" + c.slide + "\"}}";
    service_.Serve("https://h/p1.json", Array({Entry("a", "数学", more)}));
    EXPECT_TRUE(Import());
    EXPECT_EQ((*books_)[1].PreviewPath.View(), c.path);
  }
}

TEST_F(ImportTest, ValuesAreCutToTheirFieldsBeforeTheCleanUp) {
  const std::string tail(70, 'a');
  ServeVersion("https://h/p1.json");
  service_.Serve("https://h/p1.json",
                 Array({R"({"id":"0123456789012345678901234567890123456789","title":"义务教育教科书·)" + tail + "\"}",
                        R"({"id":12345,"title":"语文\u00a9阅读"})"}));
  EXPECT_TRUE(Import());
  EXPECT_EQ((*books_)[1].Id.View(), "012345678901234567890123456789012345");
  // 16 bytes of series and 64 of the rest fit the 80; the series then goes.
  EXPECT_EQ((*books_)[1].Title.View(), std::string(64, 'a'));
  EXPECT_EQ((*books_)[2].Id.View(), "12345");
  EXPECT_EQ((*books_)[2].Title.View(), G("语文·阅读"));
}

TEST_F(ImportTest, StopsAtThreeThousandBooksAndEndsNormally) {
  auto part = [](int first, int count) {
    std::vector<std::string> entries;
    for (int i = first; i < first + count; ++i) entries.push_back(Entry(std::to_string(i), "T" + std::to_string(i)));
    return Array(entries);
  };
  ServeVersion("https://h/p1.json,https://h/p2.json,https://h/p3.json");
  service_.Serve("https://h/p1.json", part(1, 2000));
  service_.Serve("https://h/p2.json", part(2001, 1500));
  service_.Serve("https://h/p3.json", part(3501, 10));
  EXPECT_TRUE(Import());
  EXPECT_EQ(books_->BookCount, 3000);
  EXPECT_EQ((*books_)[3000].Title.View(), "T3000");
  EXPECT_EQ(view_.panels[2], G("读取完成"));
  EXPECT_EQ(service_.requested.size(), 3u) << "the third part is never fetched";
}

}  // namespace
