/*
 * Runs the catalogue import against a fake service and checks what ends up in the book table, in
 * the recorded view and in the returned result. A test first serves a version file whose "urls"
 * text lists the part files, then the part files themselves, then runs the import, which fetches
 * the version file before the parts and takes those in list order. Book records count from 1, so
 * the first stored entry is record 1 and BookCount is the last. Expected texts are written in
 * UTF-8 and turned by G into the GBK the table and view hold. The cases cover complete, failed and
 * capped imports, the clean-up and cutting of values, and unusual JSON.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "catalogue/CatalogueListing.h"
#include "catalogue/Import.h"
#include "catalogue/StartupLoad.h"
#include "support/FakeCatalogueService.h"
#include "support/Gbk.h"
#include "support/RecordingView.h"
#include "support/TempDir.h"

namespace {

const std::string kHost = "catalogue.test";
// The address the import asks for first. It also serves as the expected address when the version
// file is to blame for a failure.
const std::string kVersion = VersionFileUrl(kHost);

using FakeService = FakeCatalogueService;

// The values go into the JSON text as they are, without escaping, so an id or title holding a
// quote or backslash must come already escaped. The extra members follow the title directly and
// must bring their own leading comma, as in ,"tag_list":[...].
std::string Entry(const std::string& id, const std::string& title, const std::string& more = "") {
  return R"({"id":")" + id + R"(","title":")" + title + "\"" + more + "}";
}

// A length above 1 means that something already follows the opening bracket, so the comma goes
// before the second entry and later ones. Entries are joined unchecked, which lets a case slip a
// malformed one in between good ones.
std::string Array(const std::vector<std::string>& entries) {
  std::string out = "[";
  for (const auto& e : entries) out += (out.size() > 1 ? "," : "") + e;
  return out + "]";
}

// The fixture is new for each test but shared by the rounds of a case loop, so a loop must itself
// replace whatever state would carry over from one round to the next. Replies have to be served
// before Import runs.
class ImportTest : public ::testing::Test {
 protected:
  // As the window runs it: each book listed as it is stored.
  TImportOutcome Import() {
    // A new listing over the same view for each run. The result is kept in a member so that a test
    // can look at the failure and the version file after comparing the outcome.
    TCatalogueListing listing(view_);
    result_ = ImportCatalogue(*books_, kHost, service_.Fetch(), listing.LoadEvents(*books_));
    return result_.Outcome;
  }

  // The addresses are put into a JSON string unescaped, separated by commas. A test that needs a
  // damaged or unusual version file serves its own body instead.
  void ServeVersion(const std::string& urls) { service_.Serve(kVersion, R"({"version":3,"urls":")" + urls + "\"}"); }

  std::unique_ptr<TBookTable> books_ = std::make_unique<TBookTable>();
  RecordingView view_;
  FakeService service_;
  TImportResult result_;
};

TEST_F(ImportTest, NoPartFilesEndsNormallyWithNothingStored) {
  // The first body lacks the list altogether, the second has an empty one. Both count as a
  // catalogue with no parts, not as a failure.
  for (const std::string& version : {std::string(R"({"version":3})"), std::string(R"({"urls":""})")}) {
    service_.Serve(kVersion, version);
    // Clears the panel history, which is compared whole below and would otherwise still hold the
    // first round's texts.
    view_ = {};
    EXPECT_EQ(Import(), TImportOutcome::Complete);
    // No "1/2" style count appears between the two texts, because there is no part to count.
    EXPECT_EQ(view_.panelHistory[2], (std::vector<std::string>{G("读取数据中 ..."), G("读取完成")}));
    EXPECT_EQ(books_->BookCount, 0);
  }
  // The service is not reset between the rounds, so its log holds one version request from each
  // and nothing else.
  EXPECT_EQ(service_.requested, (std::vector<std::string>{kVersion, kVersion}));
}

TEST_F(ImportTest, StoresEveryEntryOfEveryPartInOrderAndListsItAtOnce) {
  // The blank after the comma must not become part of the address: the second part is served
  // without it.
  ServeVersion("https://h/p1.json, https://h/p2.json");
  service_.Serve("https://h/p1.json", Array({Entry("id-1", "数学一年级上册"), Entry("id-2", "语文")}));
  service_.Serve("https://h/p2.json", Array({Entry("id-3", "英语")}));

  EXPECT_EQ(Import(), TImportOutcome::Complete);
  EXPECT_EQ(result_.VersionFile, R"({"version":3,"urls":"https://h/p1.json, https://h/p2.json"})")
      << "the catalogue's version: its version file's bytes as they came";
  EXPECT_EQ(books_->BookCount, 3);
  // Numbering runs on across parts: two entries in the first part make the only entry of the
  // second part record 3.
  EXPECT_EQ((*books_)[1].Id.View(), "id-1");
  EXPECT_EQ((*books_)[3].Title.View(), G("英语"));
  EXPECT_EQ(view_.Cell(1, 1), G("数学一年级上册"));
  EXPECT_EQ(view_.Cell(IndexColumn, 3), "3");
  EXPECT_EQ(view_.panelHistory[2], (std::vector<std::string>{G("读取数据中 ..."), G("读取数据中 ...1/2"),
                                                             G("读取数据中 ...2/2"), G("读取完成")}));
  EXPECT_EQ(view_.repaints, 4) << "every activity shows at once";
  EXPECT_EQ(view_.rowCount, -1) << "the row count is the caller's";
  EXPECT_EQ(view_.panels.count(1), 0u);
}

// Each failure says, besides its activity, which file let the import down
// and why: the fetch's own words ("服务器答复 404" from this fake), or that
// what came is no catalogue data.
TEST_F(ImportTest, FailureExitsLeaveTheirTextAndWhatWasStored) {
  struct Case {
    const char* name;
    std::string versionBody;  // "" for no reply
    std::string part2Body;
    std::string panel;
    int stored;
    std::string cause;
    std::string url;
  };
  // Both addresses are listed, so the count reads 2/2 when the second part lets the import down,
  // and part one's two books are stored by then.
  const std::string urls = R"({"urls":"https://h/p1.json,https://h/p2.json"})";
  const std::string part1 = Array({Entry("a", "语文"), Entry("b", "数学")});
  const std::string p2 = "https://h/p2.json";
  // In "list unreadable" the version file is sound JSON, but its urls text decodes to an address
  // with an opening quote that is never closed. The fault therefore shows only when the list is
  // split: the panel already reads as loading, yet the version file is still blamed. In the last
  // case the second part's first entry is stored before the fault is met, giving 2 + 1 = 3 books.
  const std::vector<Case> cases = {
      {"no version file", "", "", "读取版本数据失败", 0, "服务器答复 404", kVersion},
      {"version file unreadable", "{\"urls\":", "", "读取版本数据失败", 0, "数据格式错误", kVersion},
      {"list unreadable", R"({"urls":"\"https://h/p1.json"})", "", "读取数据中 ...", 0, "数据格式错误", kVersion},
      {"second part missing", urls, "", "读取数据中 ...2/2", 2, "服务器答复 404", p2},
      {"second part unreadable", urls, "[{", "读取数据中 ...2/2", 2, "数据格式错误", p2},
      {"second part no array", urls, R"({"id":"x"})", "读取数据中 ...2/2", 2, "数据格式错误", p2},
      {"second part no JSON at all", urls, "<html><body>502 Bad Gateway</body></html>", "读取数据中 ...2/2", 2,
       "数据格式错误", p2},
      {"fault in the second entry: the first stays", urls, Array({Entry("c", "英语"), R"({"id":tru})"}),
       "读取数据中 ...2/2", 3, "数据格式错误", p2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Table, view and service are all replaced, so that counts start at zero and a case with an
    // empty body cannot find a reply served for an earlier one.
    books_ = std::make_unique<TBookTable>();
    view_ = {};
    service_ = {};
    // An empty body means that nothing is served at the address, which is what makes the fake
    // answer 404. Serving an empty text would be a different case.
    if (!c.versionBody.empty()) service_.Serve(kVersion, c.versionBody);
    service_.Serve("https://h/p1.json", part1);
    if (!c.part2Body.empty()) service_.Serve("https://h/p2.json", c.part2Body);

    EXPECT_EQ(Import(), TImportOutcome::Failed);
    EXPECT_EQ(view_.panels[2], G(c.panel));
    EXPECT_EQ(result_.Failure, (TFetchFailure{G(c.cause), c.url}));
    EXPECT_EQ(books_->BookCount, c.stored);
    // Three cells per stored book, so 3 books give 9 cells; the entry that failed leaves none
    // behind.
    EXPECT_EQ(view_.cells.size(), 3u * static_cast<std::size_t>(c.stored));
  }
}

// A record without a title would end every later load of books.xl there:
// none is stored. An entry without a title is left out; a title the
// clean-up empties keeps the text it came with, and its edition what the
// clean-up made of it. The saved catalogue then loads whole.
TEST_F(ImportTest, EveryStoredRecordHasATitle) {
  struct Case {
    const char* name;
    std::string entry;
    std::string title;    // UTF-8, as stored; "" for an entry left out
    std::string edition;  // UTF-8
  };
  // Six entries, of which the first two have no usable title and are left out. A single blank does
  // count as a title. Where a series name is followed by a real name only the name stays, as in
  // the fifth case.
  const std::vector<Case> cases = {
      {"no title member", R"({"id":"a"})", "", ""},
      {"empty title", Entry("b", ""), "", ""},
      {"a series name alone", Entry("c", "义务教育教科书", R"(,"tag_list":[{"tag_name":"人教版"}])"), "义务教育教科书",
       "人教版"},
      {"a special school's series alone", Entry("d", "培智学校义务教育实验教科书生活"),
       "培智学校义务教育实验教科书生活", "培智学校义务教育实验教科书生活"},
      {"a series and a name", Entry("e", "义务教育教科书·数学"), "数学", ""},
      {"a title of blanks", Entry("f", " "), " ", ""},
  };
  std::vector<std::string> entries;
  // Points into the case table, which is const and outlives it. Left-out entries take no record
  // number, so the third case is record 1 and the sixth is record 4.
  std::vector<const Case*> stored;
  for (const Case& c : cases) {
    entries.push_back(c.entry);
    if (!c.title.empty()) stored.push_back(&c);
  }
  ServeVersion("https://h/p1.json");
  service_.Serve("https://h/p1.json", Array(entries));

  EXPECT_EQ(Import(), TImportOutcome::Complete);
  // Ends the test on a mismatch, since the loop below reads records up to this count.
  ASSERT_EQ(books_->BookCount, static_cast<int>(stored.size()));
  for (std::size_t i = 0; i < stored.size(); ++i) {
    SCOPED_TRACE(stored[i]->name);
    const int n = static_cast<int>(i) + 1;
    EXPECT_EQ((*books_)[n].Title.View(), G(stored[i]->title));
    EXPECT_EQ((*books_)[n].Edition.View(), G(stored[i]->edition));
    EXPECT_EQ(view_.Cell(1, n), G(stored[i]->title));
    EXPECT_EQ(view_.Cell(IndexColumn, n), std::to_string(n));
  }
  EXPECT_EQ(view_.cells.size(), 3 * stored.size()) << "an entry left out is not listed";

  const TempDir folder;
  // Saved under the name and in the folder that the startup load is then given, so the count below
  // is of books that went through the file.
  SaveBooks(*books_, folder / BooksFileName);
  auto loaded = std::make_unique<TBookTable>();
  const TStartupLoad load = RunStartupLoad(*loaded, folder.path(), {}, {});
  EXPECT_TRUE(load.FromCache);
  EXPECT_EQ(load.Count, static_cast<int>(stored.size())) << "the next start lists every book";
}

// The empty place between the commas counts as a part: the list has three, and the second is asked
// for with an empty address. Nothing is served there, so the import fails at 2/3 and the third
// part is never requested.
TEST_F(ImportTest, EmptyAddressBetweenTwoCommasIsFetchedAndEndsTheImport) {
  ServeVersion("https://h/p1.json,,https://h/p2.json");
  service_.Serve("https://h/p1.json", Array({Entry("a", "语文")}));
  service_.Serve("https://h/p2.json", Array({Entry("b", "数学")}));
  EXPECT_EQ(Import(), TImportOutcome::Failed);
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
  // With two matching tags the earlier one wins. In the last case the tag name is an object; its
  // JSON text is taken as the name, and as that text contains 版 it becomes the edition.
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
    // Served again at the same address in each round, replacing the body of the round before.
    service_.Serve("https://h/p1.json", Array({Entry("a", "数学", c.more)}));
    EXPECT_EQ(Import(), TImportOutcome::Complete);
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
    // An empty slide leaves out the whole nested member, not just its value.
    const std::string more = c.slide.empty() ? "" : R"(,"custom_properties":{"preview":{"Slide1":")" + c.slide + "\"}}";
    service_.Serve("https://h/p1.json", Array({Entry("a", "数学", more)}));
    EXPECT_EQ(Import(), TImportOutcome::Complete);
    EXPECT_EQ((*books_)[1].PreviewPath.View(), c.path);
  }
}

TEST_F(ImportTest, ValuesAreCutToTheirFieldsBeforeTheCleanUp) {
  const std::string tail(70, 'a');
  ServeVersion("https://h/p1.json");
  service_.Serve("https://h/p1.json",
                 Array({R"({"id":"0123456789012345678901234567890123456789","title":"义务教育教科书·)" + tail + "\"}",
                        R"({"id":12345,"title":"语文\u00a9阅读"})"}));
  EXPECT_EQ(Import(), TImportOutcome::Complete);
  EXPECT_EQ((*books_)[1].Id.View(), "012345678901234567890123456789012345");
  // 16 bytes of series and 64 of the rest fit the 80; the series then goes.
  EXPECT_EQ((*books_)[1].Title.View(), std::string(64, 'a'));
  EXPECT_EQ((*books_)[2].Id.View(), "12345");
  EXPECT_EQ((*books_)[2].Title.View(), G("语文·阅读"));
}

// Ids and titles carry the running number, so when parts are numbered on from each other, book n
// has the title "T" + n and a lost or doubled entry shifts the later titles.
std::string NumberedPart(int first, int count) {
  std::vector<std::string> entries;
  for (int i = first; i < first + count; ++i) entries.push_back(Entry(std::to_string(i), "T" + std::to_string(i)));
  return Array(entries);
}

// Every entry of every part file, past the 3000 records of books.xl too:
// the catalogue of 2000 + 1500 + 10 books is 3510 books, listed as they
// come.
TEST_F(ImportTest, KeepsEveryEntryPastTheRecordsOfBooksXl) {
  ServeVersion("https://h/p1.json,https://h/p2.json,https://h/p3.json");
  service_.Serve("https://h/p1.json", NumberedPart(1, 2000));
  service_.Serve("https://h/p2.json", NumberedPart(2001, 1500));
  service_.Serve("https://h/p3.json", NumberedPart(3501, 10));
  EXPECT_EQ(Import(), TImportOutcome::Complete);
  EXPECT_EQ(books_->BookCount, 3510);
  EXPECT_EQ(books_->Records(), 3510);
  // The first and last books, and the two on either side of record 3000.
  for (const int n : {1, 3000, 3001, 3510}) {
    EXPECT_EQ((*books_)[n].Title.View(), "T" + std::to_string(n));
    EXPECT_EQ(view_.Cell(IndexColumn, n), std::to_string(n));
  }
  EXPECT_EQ(view_.panels[2], G("读取完成"));
  EXPECT_EQ(service_.requested.size(), 4u);
}

// Against a catalogue without end: at BookLimit books the import keeps
// what it has as a whole catalogue, fetches no further part file and says
// so; a catalogue of exactly BookLimit books is whole as it is.
TEST_F(ImportTest, StopsPastTheBookLimitAndSaysSo) {
  struct Case {
    const char* name;
    int secondPart;  // entries in the second part file; the first has 60000, a third ten
    TImportOutcome outcome;
    std::size_t requests;
    const char* last;  // the last activity
  };
  // 60000 + 40001 is one over the limit inside the second part, so the third is not fetched: the
  // version file and two parts make 3 requests. 60000 + 40000 is exactly the limit with a part
  // still to come, and only fetching it shows that there is more, hence 4 requests and still a
  // stop. 60000 + 39990 + 10 reaches the limit with nothing left over and is complete.
  const std::vector<Case> cases = {
      {"entries left in the second part", 40001, TImportOutcome::StoppedAtCap, 3, "书目超过 100000 本"},
      {"entries left in the third part", 40000, TImportOutcome::StoppedAtCap, 4, "书目超过 100000 本"},
      {"exactly the limit", 39990, TImportOutcome::Complete, 4, "读取完成"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    books_ = std::make_unique<TBookTable>();
    service_ = {};
    ServeVersion("https://h/p1.json,https://h/p2.json,https://h/p3.json");
    service_.Serve("https://h/p1.json", NumberedPart(1, 60000));
    service_.Serve("https://h/p2.json", NumberedPart(60001, c.secondPart));
    service_.Serve("https://h/p3.json", NumberedPart(60001 + c.secondPart, 10));
    std::string last;
    // Calls the import directly with only the activity event set, so the 100000 books are not
    // listed in the view. The text is copied into a string, which must outlive the events because
    // it is captured by reference.
    TLoadEvents events;
    events.Activity = [&](std::string_view activity) { last = activity; };
    EXPECT_EQ(ImportCatalogue(*books_, kHost, service_.Fetch(), events).Outcome, c.outcome);
    EXPECT_EQ(books_->BookCount, BookLimit);
    EXPECT_EQ((*books_)[BookLimit].Title.View(), "T100000");
    EXPECT_EQ(last, G(c.last));
    EXPECT_EQ(service_.requested.size(), c.requests);
  }
}

// Any JSON text reads, whatever the size of its numbers and whatever its
// escapes: a number is kept as written, a lone surrogate reads as a
// character GBK lacks. A body that is not UTF-8 is read as GBK.
TEST_F(ImportTest, ReadsEveryJsonText) {
  const std::string bom = "\xEF\xBB\xBF";
  const std::string two = Array({Entry("a", "语文"), Entry("b", "数学")});
  // The id and title belong to the last stored book, which in a failing case is the one stored
  // before the fault. They are already GBK, unlike the texts in the other tables.
  struct Case {
    const char* name;
    std::string version;  // the version file's body; "" for the usual one
    std::string part;     // the one part file's body
    TImportOutcome outcome;
    int stored;
    std::string id;  // of the last book stored, GBK
    std::string title;
  };
  const std::vector<Case> cases = {
      {"huge integer in a member not read", "",
       Array({Entry("a", "语文"), Entry("b", "数学", R"(,"file_size":123456789012345678901234567890)")}),
       TImportOutcome::Complete, 2, "b", G("数学")},
      {"huge integer as the id", "", R"([{"id":123456789012345678901234567890,"title":"数学"}])",
       TImportOutcome::Complete, 1, "123456789012345678901234567890", G("数学")},
      {"number beyond a double as the id", "", R"([{"id":1E400,"title":"数学"}])", TImportOutcome::Complete, 1, "1E400",
       G("数学")},
      {"minus zero as the id", "", R"([{"id":-0,"title":"数学"}])", TImportOutcome::Complete, 1, "-0", G("数学")},
      {"fraction as the id", "", R"([{"id":1.50e+2,"title":"数学"}])", TImportOutcome::Complete, 1, "1.50e+2",
       G("数学")},
      {"lone high surrogate", "", R"([{"id":"x\ud800y","title":"数学"}])", TImportOutcome::Complete, 1, "x?y",
       G("数学")},
      {"lone low surrogate", "", R"([{"id":"x\udc00y","title":"数学"}])", TImportOutcome::Complete, 1, "x?y",
       G("数学")},
      {"high surrogate before another escape", "", R"([{"id":"\ud800\u0041\n","title":"数学"}])",
       TImportOutcome::Complete, 1, "?A\n", G("数学")},
      {"surrogate pair of a character GBK lacks", "", R"([{"id":"x\ud83d\ude00y","title":"数学"}])",
       TImportOutcome::Complete, 1, "x?y", G("数学")},
      {"escaped member name", "", R"([{"\u0069d":"e","title":"数学"}])", TImportOutcome::Complete, 1, "e", G("数学")},
      {"member name with a lone surrogate", "", R"([{"\udc00":1,"id":"f","title":"数学"}])", TImportOutcome::Complete,
       1, "f", G("数学")},
      {"byte order mark before the version file", bom + R"({"urls":"https://h/p1.json"})", two,
       TImportOutcome::Complete, 2, "b", G("数学")},
      {"byte order mark before the part file", "", bom + two, TImportOutcome::Complete, 2, "b", G("数学")},
      {"GBK part file", "", G(R"([{"id":"a)") + "\xFF" + G(R"(b","title":"数学€"}])"), TImportOutcome::Complete, 1,
       "a?b", G("数学€")},
      {"part file no JSON at all", "", "<html><body>502 Bad Gateway</body></html>", TImportOutcome::Failed, 0, "", ""},
      {"bad escape in a value read", "", Array({Entry("a", "语文"), R"({"id":"x\qy"})"}), TImportOutcome::Failed, 1,
       "a", G("语文")},
      {"malformed number in a value read", "", Array({Entry("a", "语文"), R"({"id":12ab})"}), TImportOutcome::Failed, 1,
       "a", G("语文")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    books_ = std::make_unique<TBookTable>();
    view_ = {};
    service_ = {};
    if (c.version.empty()) {
      ServeVersion("https://h/p1.json");
    } else {
      service_.Serve(kVersion, c.version);
    }
    service_.Serve("https://h/p1.json", c.part);
    EXPECT_EQ(Import(), c.outcome);
    EXPECT_EQ(books_->BookCount, c.stored);
    // With nothing stored there is no record to compare.
    if (c.stored == 0) continue;
    // Compared as hex digits so that a mismatch in bytes such as the newline can be read in the
    // failure message.
    EXPECT_EQ(Hex((*books_)[c.stored].Id.View()), Hex(c.id));
    EXPECT_EQ((*books_)[c.stored].Title.View(), c.title);
  }
}

}  // namespace
