#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>

#include "download/BookDownload.h"
#include "download/Leftovers.h"
#include "download/PartialFile.h"
#include "files/AtomicFile.h"
#include "files/FileError.h"
#include "files/FileNames.h"
#include "support/BookServer.h"
#include "support/TempDir.h"
#include "support/TestServer.h"
#include "support/TestTls.h"
#include "text/CodePage.h"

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
  const char* deliveredBy;      // "assets_document" or "assets"; null when no book arrives
  std::vector<std::string> requests;
  const char* reason = "";  // for a failure
};

void PrintTo(const ServerCase& c, std::ostream* os) { *os << c.name; }

// One server for all the cases: a new one costs a certificate authority
// and a trust store of its own.
class DownloadFromServer : public BookDownloadTest, public ::testing::WithParamInterface<ServerCase> {
 protected:
  static void SetUpTestSuite() {
    serverDir_ = new TempDir;
    server_ = new BookServer(*serverDir_ / "ca.pem");
  }
  static void TearDownTestSuite() {
    delete server_;
    delete serverDir_;
  }
  void SetUp() override {
    BookDownloadTest::SetUp();
    settings_.ExtraCaBundle = *serverDir_ / "ca.pem";
    server_->Reset();
  }

  static TempDir* serverDir_;
  static BookServer* server_;
};

TempDir* DownloadFromServer::serverDir_ = nullptr;
BookServer* DownloadFromServer::server_ = nullptr;

// Each case: what the server answers, whether the book arrives and from
// which address, the requests it took, and why it failed. Nothing but the
// whole book, the one the server holds, is ever left in the folder.
TEST_P(DownloadFromServer, ArrivesWholeOrLeavesNothing) {
  const ServerCase& c = GetParam();
  BookServer& server = *server_;
  server.Script("assets_document", c.document);
  server.Script("assets", c.assets);

  const auto outcome = Download(server);

  EXPECT_EQ(outcome.End, c.deliveredBy ? TDownloadEnd::Done : TDownloadEnd::Failed);
  EXPECT_EQ(outcome.Url, server.Url(c.deliveredBy ? c.deliveredBy : "assets_document"));
  EXPECT_EQ(server.Requests(), c.requests);
  EXPECT_EQ(gbk::ToUtf8(outcome.Reason), c.reason);
  if (c.deliveredBy) {
    EXPECT_TRUE(ReadFileBytes(book_) == server.Book());
    EXPECT_EQ(FilesInBooks(), std::vector<std::string>{book_.filename().string()});
  } else {
    EXPECT_EQ(FilesInBooks(), std::vector<std::string>{});
  }
}

const std::string kHalf = "bytes=50000-";
const std::string kPlain = "assets_document  ";
const std::string kResumed = "assets_document " + kHalf + " \"v1\"";
std::string RangeFrom(int from) { return "assets_document bytes=" + std::to_string(from) + "- \"v1\""; }

INSTANTIATE_TEST_SUITE_P(
    Replies, DownloadFromServer,
    ::testing::Values(
        ServerCase{"Whole", {Reply::Whole}, {}, "assets_document", {kPlain}},
        ServerCase{"CutThenResumed", {Reply::CutHalfway, Reply::Range}, {}, "assets_document", {kPlain, kResumed}},
        ServerCase{
            "CutWithoutValidatorStartsOver", {Reply::CutNoTag, Reply::Range}, {}, "assets_document", {kPlain, kPlain}},
        // RFC 9110 13.1.5: never a weak tag in If-Range, and a date only
        // when it is a strong validator.
        ServerCase{"WeakTagIsNeverSent", {Reply::CutWeakTag, Reply::Range}, {}, "assets_document", {kPlain, kPlain}},
        ServerCase{"DateWellBeforeTheReplyResumes",
                   {Reply::CutDateOnly, Reply::Range},
                   {},
                   "assets_document",
                   {kPlain, "assets_document " + kHalf + " Sat, 01 Jun 2024 08:00:00 GMT"}},
        ServerCase{"DateAsNewAsTheReplyIsNoValidator",
                   {Reply::CutFreshDate, Reply::Range},
                   {},
                   "assets_document",
                   {kPlain, kPlain}},
        // A server that caps its ranges: the rest is asked for until whole.
        ServerCase{"ShortRangesAreJoinedUntilTheBookIsWhole",
                   {Reply::CutHalfway, Reply::RangeShort},
                   {},
                   "assets_document",
                   {kPlain, kResumed, RangeFrom(60000), RangeFrom(70000), RangeFrom(80000), RangeFrom(90000)}},
        // 206s that do not continue the partial file are never joined to
        // it: the address is asked again without a range.
        ServerCase{"RangeOfAnotherLengthStartsOver",
                   {Reply::CutHalfway, Reply::RangeOtherTotal},
                   {},
                   "assets_document",
                   {kPlain, kResumed, kPlain}},
        ServerCase{"RangeWithALongerBodyStartsOver",
                   {Reply::CutHalfway, Reply::RangeLongLength},
                   {},
                   "assets_document",
                   {kPlain, kResumed, kPlain}},
        ServerCase{"RangeOfAChangedBookStartsOver",
                   {Reply::CutHalfway, Reply::RangeNewTag},
                   {},
                   "assets_document",
                   {kPlain, kResumed, kPlain}},
        ServerCase{"RangeFromTheWrongByteStartsOver",
                   {Reply::CutHalfway, Reply::RangeWrongStart, Reply::Whole},
                   {},
                   "assets_document",
                   {kPlain, kResumed, kPlain}},
        ServerCase{"RangeAnsweredWithTheWholeBook",
                   {Reply::CutHalfway, Reply::RangeIgnored},
                   {},
                   "assets_document",
                   {kPlain, kResumed}},
        ServerCase{"RangeUnsatisfiableStartsOver",
                   {Reply::CutHalfway, Reply::Unsatisfiable, Reply::Whole},
                   {},
                   "assets_document",
                   {kPlain, kResumed, kPlain}},
        ServerCase{"ServerErrorsThenTheBook",
                   {Reply::Status503, Reply::Status429, Reply::Whole},
                   {},
                   "assets_document",
                   {kPlain, kPlain, kPlain}},
        ServerCase{"NotFoundIsNotTriedAgainButTheOtherAddressIs",
                   {Reply::Status404},
                   {Reply::Whole},
                   "assets",
                   {kPlain, "assets  "}},
        ServerCase{"AnHtmlPageIsNoBook", {Reply::Html}, {Reply::Whole}, "assets", {kPlain, "assets  "}},
        ServerCase{"ADamagedPdfIsNoBook", {Reply::Damaged}, {Reply::Whole}, "assets", {kPlain, "assets  "}},
        // A failure names the first address's own cause, not the
        // alternate's answer.
        ServerCase{"FourTriesAtMostForEachAddress",
                   {Reply::Status503},
                   {Reply::Status503},
                   nullptr,
                   {kPlain, kPlain, kPlain, kPlain, "assets  ", "assets  ", "assets  ", "assets  "},
                   "服务器答复 503"},
        ServerCase{
            "HtmlUnderBothAddresses", {Reply::Html}, {Reply::Html}, nullptr, {kPlain, "assets  "}, "不是PDF文件"},
        ServerCase{"DamagedThenNotFound",
                   {Reply::Damaged},
                   {Reply::Status404},
                   nullptr,
                   {kPlain, "assets  "},
                   "PDF文件已损坏"},
        ServerCase{"RangeWrongEvenWhenAskedAfresh",
                   {Reply::CutHalfway, Reply::RangeWrongStart},
                   {Reply::Status404},
                   nullptr,
                   {kPlain, kResumed, kPlain, "assets  "},
                   "服务器续传出错"},
        ServerCase{"RedirectToHttp",
                   {Reply::RedirectHttp},
                   {Reply::Status404},
                   nullptr,
                   {kPlain, "assets  "},
                   "跳转到非https地址"},
        ServerCase{"RedirectLoop",
                   {Reply::RedirectLoop},
                   {Reply::Status404},
                   nullptr,
                   {kPlain, kPlain, kPlain, kPlain, kPlain, kPlain, kPlain, kPlain, kPlain, kPlain, kPlain, "assets  "},
                   "跳转次数过多"}),
    [](const auto& p) { return std::string(p.param.name); });

// A plain TCP server on loopback that answers every connection with an
// HTTP/1 error, as a server without TLS does: no TLS session comes about.
class PlainServer {
 public:
  PlainServer() {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 8);
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    acceptor_ = std::thread([this] {
      for (int socket; (socket = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0; ::close(socket)) {
        ++connections_;
        const char reply[] = "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n";
        (void)!::write(socket, reply, sizeof reply - 1);
      }
    });
  }
  ~PlainServer() {
    ::shutdown(listener_, SHUT_RDWR);
    acceptor_.join();
    ::close(listener_);
  }
  std::string Url() const {
    return "https://127.0.0.1:" + std::to_string(port_) + "/edu_product/esp/assets_document/b.pkg/pdf.pdf";
  }
  int Connections() const { return connections_; }

 private:
  int listener_;
  int port_ = 0;
  std::atomic<int> connections_{0};
  std::thread acceptor_;
};

// A server that cannot be reached at all is not tried again, nor is the
// other address on it: the failure comes at once, with its own reason.
TEST_F(BookDownloadTest, AServerThatCannotBeReachedFailsAtOnceWithItsReason) {
  retry_.Delays = {5s, 5s, 5s};  // a second try would show in the time taken
  TestTls().WriteCaPem(dir_ / "ca.pem");
  BookServer untrusted(dir_ / "its-own-ca.pem");
  PlainServer plain;
  struct Case {
    const char* name;
    std::string url;
    const char* reason;
    std::function<int()> connections;
  };
  for (const Case& c :
       {Case{"refused", "https://127.0.0.1:1/edu_product/esp/assets_document/b.pkg/pdf.pdf", "无法连接服务器", {}},
        Case{"unresolved",
             "https://no-such-host.invalid/edu_product/esp/assets_document/b.pkg/pdf.pdf",
             "找不到服务器",
             {}},
        Case{"without TLS", plain.Url(), "无法建立安全连接", [&] { return plain.Connections(); }},
        Case{"untrusted", untrusted.Url("assets_document"), "服务器证书无效",
             [&] { return untrusted.Connections(); }}}) {
    SCOPED_TRACE(c.name);
    const auto start = std::chrono::steady_clock::now();
    const download::TBookSource source{{c.url, download::AlternateAddress(c.url)}, book_};
    const auto outcome = download::DownloadBook(source, settings_, retry_, {}, {});
    EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
    EXPECT_EQ(outcome.End, TDownloadEnd::Failed);
    EXPECT_EQ(gbk::ToUtf8(outcome.Reason), c.reason);
    EXPECT_EQ(outcome.Url, c.url);
    if (c.connections) {
      EXPECT_EQ(c.connections(), 1);
    }
    EXPECT_EQ(FilesInBooks(), std::vector<std::string>{});
  }
}

// An address on another server is still worth its try.
TEST_F(BookDownloadTest, AnAddressOnAnotherServerIsStillTried) {
  BookServer server(dir_ / "ca.pem");
  const std::string unreachable = "https://127.0.0.1:1/edu_product/esp/assets_document/b.pkg/pdf.pdf";
  const auto outcome = download::DownloadBook({{unreachable, server.Url("assets")}, book_}, settings_, retry_, {}, {});
  EXPECT_EQ(outcome.End, TDownloadEnd::Done);
  EXPECT_EQ(outcome.Url, server.Url("assets"));
}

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
  std::mutex mutex;
  std::condition_variable retried;
  int tries = 0;
  const std::string book = Pdf(20000);
  server.Https().Get("/edu_product/esp/assets_document/b.pkg/pdf.pdf",
                     [&](const httplib::Request&, httplib::Response& res) {
                       bool stall = false;
                       {
                         const std::lock_guard lock(mutex);
                         stall = tries++ == 0;
                       }
                       retried.notify_all();
                       res.set_content_provider(book.size(), "application/pdf",
                                                [&, stall](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                                  if (stall && offset > 0) {
                                                    // Silent until the client has given up on this reply and
                                                    // asked again: a stall, however fast the machine.
                                                    std::unique_lock lock(mutex);
                                                    retried.wait_for(lock, 30s, [&] { return tries > 1; });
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
  const auto start = std::chrono::steady_clock::now();
  const download::TBookSource source{{server.Url("assets_document"), server.Url("assets")}, book_};
  // The cut comes right after the first half: by the time its last bytes
  // are reported here the download is, all but always, waiting to try again.
  const auto outcome = download::DownloadBook(source, settings_, retry_, hooks, [&](const auto& progress) {
    if (progress.Bytes == 50000) cancel.Cancel();
  });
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

// Every file in `dir` and below, by its path relative to `dir`.
std::set<std::string> FilesUnder(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir))
    if (e.is_regular_file()) names.insert(std::filesystem::relative(e.path(), dir).string());
  return names;
}

// What a killed program left behind goes at the next start. What a running
// one is writing, partial files that a later download continues, and every
// file of the user's or of another program stay, whatever its name: also
// one named with the program's own mark that does not carry its attribute.
TEST(Leftovers, OnlyTheProgramsOwnAbandonedTemporariesGo) {
  TempDir temp;
  const std::filesystem::path dir = temp.path();
  const auto books = dir / "assets";
  std::filesystem::create_directories(books);
  for (const char* name : {"books.xl", "books.xl.version", "notes.txt", ".books.xl.backup", ".books.xl.Ab12Cd",
                           ".books.xl.chengye-tooLong1", ".books.xl.version.Qr34St"})
    WriteFileBytes(dir / name, "x");
  for (const char* name : {".lesson-plan.pdf.backup", ".几何.pdf.Xy12Zq", "数学_人教版.pdf.part",
                           ".数学_人教版.pdf.chengye-Qq11Ww", ".数学_人教版.pdf.chengye-"})
    WriteFileBytes(books / name, "x");
  TAtomicFile running(dir / "books.xl");  // a save still being written
  running.Write("y", 1);
  const std::set<std::string> staying = FilesUnder(dir);
  // Killed while writing: its lock went with it, its file and mark stay.
  for (const auto& target : {dir / "books.xl", dir / "books.xl.version", books / "数学_人教版.pdf"})
    OpenTemporaryFor(target).File.Close();
  ASSERT_EQ(FilesUnder(dir).size(), staying.size() + 3);

  download::RemoveAbandonedFiles(dir, books);

  EXPECT_EQ(FilesUnder(dir), staying);
}

}  // namespace
