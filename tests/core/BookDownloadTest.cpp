#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <atomic>
#include <mutex>

#include "download/BookDownload.h"
#include "download/Leftovers.h"
#include "download/PartialFile.h"
#include "files/AtomicFile.h"
#include "files/FileError.h"
#include "support/BookServer.h"
#include "support/TempDir.h"
#include "support/TestServer.h"

namespace {

using namespace std::chrono_literals;
using download::TDownloadEnd;

class BookDownloadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_.ExtraCaBundle = dir_ / "ca.pem";
    // Long enough that a busy machine's slow handshake is no stall.
    settings_.StallWindow = 5000ms;
    retry_.Delays = {10ms, 20ms, 40ms};
    std::filesystem::create_directories(books_);
  }

  download::TDownloadOutcome Download(BookServer& server) {
    const download::TBookSource source{{server.Url("assets_document"), server.Url("assets")}, book_};
    return download::DownloadBook(source, settings_, retry_, {}, {});
  }

  std::vector<std::string> FilesInBooks() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(books_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir dir_;
  std::filesystem::path books_ = dir_ / "assets";
  std::filesystem::path book_ = books_ / "数学_人教版.pdf";
  net::TFetchSettings settings_;
  download::TRetryPolicy retry_;
};

struct ServerCase {
  const char* name;
  std::vector<Reply> document;  // replies under /assets_document/
  std::vector<Reply> assets;    // replies under /assets/
  bool arrives;
  const char* deliveredBy;  // "assets_document" or "assets"
  std::vector<std::string> requests;
};

void PrintTo(const ServerCase& c, std::ostream* os) { *os << c.name; }

class DownloadFromServer : public BookDownloadTest, public ::testing::WithParamInterface<ServerCase> {};

// Each case: what the server answers, whether the book arrives and from
// which address, and the requests it took. Nothing but the finished book is
// ever left in the folder.
TEST_P(DownloadFromServer, ArrivesWholeOrLeavesNothing) {
  const ServerCase& c = GetParam();
  BookServer server(dir_ / "ca.pem");
  server.Script("assets_document", c.document);
  server.Script("assets", c.assets);

  const auto outcome = Download(server);

  EXPECT_EQ(outcome.End, c.arrives ? TDownloadEnd::Done : TDownloadEnd::Failed);
  EXPECT_EQ(outcome.Url, server.Url(c.deliveredBy));
  EXPECT_EQ(server.Requests(), c.requests);
  if (c.arrives) {
    EXPECT_TRUE(ReadFileBytes(book_) == server.Book());
    EXPECT_EQ(FilesInBooks(), std::vector<std::string>{book_.filename().string()});
  } else {
    EXPECT_EQ(FilesInBooks(), std::vector<std::string>{});
  }
}

const std::string kHalf = "bytes=50000-";

INSTANTIATE_TEST_SUITE_P(
    Replies, DownloadFromServer,
    ::testing::Values(
        ServerCase{"Whole", {Reply::Whole}, {}, true, "assets_document", {"assets_document  "}},
        ServerCase{"CutThenResumed",
                   {Reply::CutHalfway, Reply::Range},
                   {},
                   true,
                   "assets_document",
                   {"assets_document  ", "assets_document " + kHalf + " \"v1\""}},
        ServerCase{"CutWithoutValidatorStartsOver",
                   {Reply::CutNoTag, Reply::Range},
                   {},
                   true,
                   "assets_document",
                   {"assets_document  ", "assets_document  "}},
        ServerCase{"RangeAnsweredWithTheWholeBook",
                   {Reply::CutHalfway, Reply::RangeIgnored},
                   {},
                   true,
                   "assets_document",
                   {"assets_document  ", "assets_document " + kHalf + " \"v1\""}},
        ServerCase{"RangeUnsatisfiableStartsOver",
                   {Reply::CutHalfway, Reply::Unsatisfiable, Reply::Whole},
                   {},
                   true,
                   "assets_document",
                   {"assets_document  ", "assets_document " + kHalf + " \"v1\"", "assets_document  "}},
        ServerCase{"ServerErrorsThenTheBook",
                   {Reply::Status503, Reply::Status429, Reply::Whole},
                   {},
                   true,
                   "assets_document",
                   {"assets_document  ", "assets_document  ", "assets_document  "}},
        ServerCase{"NotFoundIsNotTriedAgainButTheOtherAddressIs",
                   {Reply::Status404},
                   {Reply::Whole},
                   true,
                   "assets",
                   {"assets_document  ", "assets  "}},
        ServerCase{
            "AnHtmlPageIsNoBook", {Reply::Html}, {Reply::Whole}, true, "assets", {"assets_document  ", "assets  "}},
        ServerCase{"FourTriesAtMostForEachAddress",
                   {Reply::Status503},
                   {Reply::Status503},
                   false,
                   "assets_document",
                   {"assets_document  ", "assets_document  ", "assets_document  ", "assets_document  ", "assets  ",
                    "assets  ", "assets  ", "assets  "}},
        ServerCase{"HtmlUnderBothAddresses",
                   {Reply::Html},
                   {Reply::Html},
                   false,
                   "assets_document",
                   {"assets_document  ", "assets  "}}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(BookDownloadTest, ACutBookKeepsItsPartialFileAndTheNextDownloadFetchesOnlyTheRest) {
  BookServer server(dir_ / "ca.pem", Pdf(400000));
  server.Script("assets_document", {Reply::CutHalfway, Reply::Range});
  retry_.Delays.clear();  // this download gives up after its first try
  server.Script("assets", {Reply::Status404});
  EXPECT_EQ(Download(server).End, TDownloadEnd::Failed);
  const auto partial = download::TPartialFile::PartialPathOf(book_);
  EXPECT_EQ(std::filesystem::file_size(partial), 200000u);
  EXPECT_FALSE(std::filesystem::exists(book_));

  const auto outcome = Download(server);
  EXPECT_EQ(outcome.End, TDownloadEnd::Done);
  EXPECT_EQ(outcome.Fetched, 200000u);
  EXPECT_TRUE(ReadFileBytes(book_) == server.Book());
  EXPECT_FALSE(std::filesystem::exists(partial));
  EXPECT_LE(server.BytesSent(), 400000u + 20000u) << "no byte before the cut is fetched twice";
}

TEST_F(BookDownloadTest, ABookThatChangedMeanwhileStartsOver) {
  BookServer server(dir_ / "ca.pem");
  server.Script("assets_document", {Reply::CutHalfway, Reply::Range});
  retry_.Delays.clear();
  server.Script("assets", {Reply::Status404});
  EXPECT_EQ(Download(server).End, TDownloadEnd::Failed);
  server.ChangeBook(Pdf(120000), "\"v2\"");
  EXPECT_EQ(Download(server).End, TDownloadEnd::Done);
  EXPECT_TRUE(ReadFileBytes(book_) == server.Book());
}

// Too short to be a book, or cut for good: a failure, and nothing in place
// of the book, whatever was there.
TEST_F(BookDownloadTest, AFailureNeverTouchesTheBooksFile) {
  BookServer server(dir_ / "ca.pem", Pdf(9998));
  WriteFileBytes(book_, "a book another download finished");
  EXPECT_EQ(Download(server).End, TDownloadEnd::Failed);
  EXPECT_EQ(ReadFileBytes(book_), "a book another download finished");

  BookServer smallest(dir_ / "ca2.pem", Pdf(9999));
  settings_.ExtraCaBundle = dir_ / "ca2.pem";
  EXPECT_EQ(Download(smallest).End, TDownloadEnd::Done);
  EXPECT_EQ(std::filesystem::file_size(book_), 9999u);
}

TEST_F(BookDownloadTest, AStalledTransferIsTriedAgain) {
  settings_.StallWindow = 300ms;
  TestServer server(dir_ / "ca.pem");
  std::atomic<int> tries{0};
  const std::string book = Pdf(20000);
  server.Https().Get("/edu_product/esp/assets_document/b.pkg/pdf.pdf",
                     [&](const httplib::Request&, httplib::Response& res) {
                       const bool stall = tries++ == 0;
                       res.set_content_provider(book.size(), "application/pdf",
                                                [&, stall](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                                  if (stall && offset > 0) {
                                                    std::this_thread::sleep_for(1000ms);
                                                    return false;
                                                  }
                                                  sink.write(book.data() + offset, stall ? 100 : book.size());
                                                  return true;
                                                });
                     });
  server.Start();
  const download::TBookSource source{{server.Url("/edu_product/esp/assets_document/b.pkg/pdf.pdf")}, book_};
  const auto outcome = download::DownloadBook(source, settings_, retry_, {}, {});
  EXPECT_EQ(outcome.End, TDownloadEnd::Done);
  EXPECT_EQ(tries, 2);
  EXPECT_TRUE(ReadFileBytes(book_) == book);
}

TEST_F(BookDownloadTest, ProgressCountsTheWholeBookAndKnowsItsLength) {
  BookServer server(dir_ / "ca.pem", Pdf(100000));
  server.Script("assets_document", {Reply::CutHalfway, Reply::Range});
  std::vector<download::TDownloadProgress> reports;
  const download::TBookSource source{{server.Url("assets_document")}, book_};
  download::DownloadBook(source, settings_, retry_, {},
                         [&](const download::TDownloadProgress& p) { reports.push_back(p); });
  ASSERT_FALSE(reports.empty());
  EXPECT_EQ(reports.back().Bytes, 100000u);
  for (const auto& p : reports) EXPECT_EQ(p.Total, std::optional<std::uint64_t>(100000u));
}

TEST_F(BookDownloadTest, AFileThatCannotBeWrittenIsAnErrorNamingIt) {
  BookServer server(dir_ / "ca.pem");
  book_ = books_ / "no-such-folder" / "b.pdf";
  const auto outcome = Download(server);
  ASSERT_EQ(outcome.End, TDownloadEnd::FileError);
  try {
    std::rethrow_exception(outcome.Error);
  } catch (const TFileError& e) {
    EXPECT_NE(std::string(e.what()).find("no-such-folder"), std::string::npos) << e.what();
  }
}

TEST_F(BookDownloadTest, ACancelledDownloadKeepsItsPartialFileForLater) {
  BookServer server(dir_ / "ca.pem");
  server.Script("assets_document", {Reply::CutHalfway});
  retry_.Delays = {10s};
  net::TCancelSource cancel;
  net::TFetchHooks hooks;
  hooks.Cancel = &cancel;
  std::thread closer([&] {
    std::this_thread::sleep_for(300ms);
    cancel.Cancel();
  });
  const auto start = std::chrono::steady_clock::now();
  const download::TBookSource source{{server.Url("assets_document"), server.Url("assets")}, book_};
  const auto outcome = download::DownloadBook(source, settings_, retry_, hooks, {});
  closer.join();
  EXPECT_EQ(outcome.End, TDownloadEnd::Cancelled);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << "the wait before the next try ends too";
  EXPECT_EQ(std::filesystem::file_size(download::TPartialFile::PartialPathOf(book_)), 50000u);
  EXPECT_FALSE(std::filesystem::exists(book_));
}

// A second download of the same book while the first runs (a second click,
// a second copy of the program) writes a file of its own; both end with the
// whole book in place.
TEST_F(BookDownloadTest, TwoDownloadsOfOneBookAtOnceBothEndWithTheWholeBook) {
  BookServer server(dir_ / "ca.pem", Pdf(2000000));
  download::TDownloadOutcome inner;
  bool started = false;
  net::TBlockingWaiter waiter;
  net::TFetchHooks hooks;
  hooks.Waiter = &waiter;
  const download::TBookSource source{{server.Url("assets_document")}, book_};
  const auto outer = download::DownloadBook(source, settings_, retry_, hooks, [&](const download::TDownloadProgress&) {
    if (started) return;
    started = true;
    inner = download::DownloadBook(source, settings_, retry_, {}, {});
  });
  EXPECT_EQ(inner.End, TDownloadEnd::Done);
  EXPECT_EQ(outer.End, TDownloadEnd::Done);
  EXPECT_TRUE(ReadFileBytes(book_) == server.Book());
  EXPECT_EQ(FilesInBooks(), std::vector<std::string>{book_.filename().string()});
}

TEST(PartialFile, NameStaysWithinTheLimitWheneverTheBooksNameDoes) {
  std::string euros;
  for (int i = 0; i < 80; ++i) euros += "€";
  const std::filesystem::path longest = "/b/" + euros + "_人教版.pdf";  // 254 bytes
  const auto partial = download::TPartialFile::PartialPathOf(longest);
  EXPECT_LE(partial.filename().string().size(), 255u);
  EXPECT_EQ(partial.extension(), ".part");
  EXPECT_EQ(download::TPartialFile::PartialPathOf("/b/x.pdf"), std::filesystem::path("/b/x.pdf.part"));
  const std::filesystem::path other = "/b/" + euros + "_北师大版.pdf";
  EXPECT_NE(download::TPartialFile::PartialPathOf(other), partial) << "long names still get names of their own";
}

TEST(PartialFile, TheLongestLegalBookNameDownloads) {
  TempDir dir;
  std::string euros;
  for (int i = 0; i < 80; ++i) euros += "€";
  const auto book = dir / (euros + "_人教版.pdf");
  BookServer server(dir / "ca.pem");
  net::TFetchSettings settings;
  settings.ExtraCaBundle = dir / "ca.pem";
  const auto outcome = download::DownloadBook({{server.Url("assets_document")}, book}, settings, {}, {}, {});
  EXPECT_EQ(outcome.End, TDownloadEnd::Done);
  EXPECT_TRUE(ReadFileBytes(book) == server.Book());
}

// What a killed program left behind goes at the next start; what a running
// one is writing, and partial files that a later download continues, stay.
TEST(Leftovers, AbandonedTemporariesGoAndEverythingElseStays) {
  TempDir temp;
  const std::filesystem::path dir = temp.path();
  const auto books = dir / "assets";
  std::filesystem::create_directories(books);
  for (const char* name :
       {".books.xl.Ab12Cd", ".数学_人教版.pdf.x9Y8z7", "数学_人教版.pdf.part", "notes.txt", ".bashrc.backup",
        ".books.xl.tooLong1", "books.xl", ".books.xl.version.Qr34St", "books.xl.version"})
    WriteFileBytes((std::string(name).find(".pdf") != std::string::npos ? books : dir) / name, "x");
  TAtomicFile running(dir / "books.xl");  // a save still being written
  running.Write("y", 1);

  download::RemoveAbandonedFiles(dir, books);

  std::vector<std::string> left;
  int runningSaves = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
    const std::string name = e.path().filename().string();
    if (name.size() == 16 && name.rfind(".books.xl.", 0) == 0 && name != ".books.xl.Ab12Cd")
      ++runningSaves;
    else if (e.is_regular_file())
      left.push_back(name);
  }
  std::sort(left.begin(), left.end());
  EXPECT_EQ(runningSaves, 1);
  EXPECT_EQ(left, (std::vector<std::string>{".bashrc.backup", ".books.xl.tooLong1", "books.xl", "books.xl.version",
                                            "notes.txt", "数学_人教版.pdf.part"}));
}

}  // namespace
