#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <mutex>
#include <sstream>

#include "catalogue/CatalogueCache.h"
#include "cli/Cli.h"
#include "support/BooksFixture.h"
#include "support/Gbk.h"
#include "support/TempDir.h"
#include "support/TestServer.h"

namespace {

constexpr const char* kCliVersionPath = "/zxx/ndrs/resources/tch_material/version/data_version.json";

// The companion's `refresh` and `list --refresh` over a books.xl of the old
// term and a service with a new one.
class CliRefresh : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.Https().Get(kCliVersionPath, [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      requested_.push_back(kCliVersionPath);
      res.set_content(served_, "application/json");
    });
    server_.Https().Get("/p1.json", [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      requested_.push_back("/p1.json");
      if (broken_)
        res.set_content("<html><body>502 Bad Gateway</body></html>", "text/html");
      else
        res.set_content(part_, "application/json");
    });
    server_.Start();
    context_.CatalogueHost = server_.Host();
    context_.Fetch.ExtraCaBundle = dir_ / "ca.pem";
    context_.Places = {dir_ / "data", dir_ / "books"};
    newVersion_ = "{\"version\":2,\"urls\":\"" + server_.Url("/p1.json") + "\"}";
    Serve(newVersion_);
  }

  void OldTerm(const std::string& version) {
    std::filesystem::create_directories(context_.Places.CatalogueFolder);
    WriteBooksFile(context_.Places.CatalogueFolder / BooksFileName, {{"英语三年级下册", "人教版"}});
    WriteFileBytes(context_.Places.CatalogueFolder / VersionFileName, version);
  }

  void Serve(const std::string& version) {
    std::lock_guard lock(mutex_);
    served_ = version;
  }

  struct Run {
    int status;
    std::string out, err;
    std::vector<std::string> requested;
  };
  Run Cli(std::vector<std::string> args) {
    {
      std::lock_guard lock(mutex_);
      requested_.clear();
    }
    args.insert(args.begin(), "chengye-textbooks-cli");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    std::ostringstream out, err;
    const int status = cli::RunCli(static_cast<int>(argv.size()), argv.data(), context_, out, err);
    std::lock_guard lock(mutex_);
    return {status, out.str(), err.str(), requested_};
  }

  std::string Saved(const char* name) { return ReadFileBytes(context_.Places.CatalogueFolder / name); }

  TempDir dir_;
  TestServer server_{dir_ / "ca.pem"};
  cli::TCliContext context_;
  std::mutex mutex_;
  std::string served_;
  std::vector<std::string> requested_;
  bool broken_ = false;
  std::string part_ = R"([{"id":"a","title":"语文一年级上册"},{"id":"b","title":"数学一年级上册"}])";
  std::string newVersion_;
  const std::string oldVersion_ = R"({"version":1})";
};

TEST_F(CliRefresh, ANewCatalogueReplacesBooksXlAndItsVersionFile) {
  OldTerm(oldVersion_);
  const Run run = Cli({"refresh"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("书目已更新：新增 2 本，改名 0 本，删去 1 本，共 2 本"), std::string::npos) << run.err;
  EXPECT_EQ(Saved(VersionFileName), newVersion_);
  EXPECT_NE(Saved(BooksFileName).find(G("数学一年级上册")), std::string::npos);
  EXPECT_EQ(Saved(BooksFileName).find(G("英语三年级下册")), std::string::npos) << "the old term is gone";

  const std::string books = Saved(BooksFileName);
  const Run again = Cli({"refresh"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.err.find("书目已是最新，共 2 本"), std::string::npos) << again.err;
  EXPECT_EQ(again.requested, std::vector<std::string>{kCliVersionPath}) << "only the version file";
  EXPECT_TRUE(Saved(BooksFileName) == books);
}

// As in the window: a refresh that retitles a downloaded book renames its
// file, says so, and the book is not fetched again.
TEST_F(CliRefresh, ARetitledBooksFileTakesItsNewName) {
  OldTerm(oldVersion_);
  {
    std::lock_guard lock(mutex_);
    part_ = R"([{"id":"book-1","title":"英语三年级下册（新版）","tag_list":[{"tag_name":"人教版"}]}])";
  }
  const std::filesystem::path before = context_.Places.BooksFolder / "英语三年级下册_人教版.pdf";
  std::filesystem::create_directories(before.parent_path());
  const std::string book = "%PDF-1.4\n% book-1\n" + std::string(10000, '%') + "\n%%EOF\n";
  WriteFileBytes(before, book);
  const std::string origin = "https://resource.test/edu_product/esp/assets_document/book-1.pkg/pdf.pdf";
  ASSERT_EQ(::setxattr(before.c_str(), "user.xdg.origin.url", origin.data(), origin.size(), 0), 0);

  const Run run = Cli({"refresh"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("书目已更新：新增 0 本，改名 1 本，删去 0 本，共 1 本"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("1 本书的文件已改用新的书名"), std::string::npos) << run.err;
  EXPECT_FALSE(std::filesystem::exists(before));
  EXPECT_TRUE(ReadFileBytes(context_.Places.BooksFolder / "英语三年级下册（新版）_人教版.pdf") == book);

  const Run dryRun = Cli({"download", "--dry-run", "1"});
  EXPECT_EQ(dryRun.status, 0) << dryRun.err;
  EXPECT_NE(dryRun.err.find("将下载 0 本，跳过 1 本"), std::string::npos) << dryRun.err;
}

// A catalogue that cannot be fetched says why and at which address, an
// untrusted certificate and a stopped server each their own cause, for a
// first import and for a refresh.
TEST_F(CliRefresh, AFailedFetchSaysWhyAndWhere) {
  std::string stoppedHost;
  {
    TestServer gone(dir_ / "gone-ca.pem");
    gone.Start();
    stoppedHost = gone.Host();
  }
  struct Case {
    const char* name;
    std::string host;
    bool trusted;
    const char* cause;
  };
  for (const Case& c : {Case{"an untrusted certificate", server_.Host(), false, "服务器证书无效"},
                        Case{"a stopped server", stoppedHost, true, "无法连接服务器"}}) {
    SCOPED_TRACE(c.name);
    context_.CatalogueHost = c.host;
    context_.Fetch.ExtraCaBundle = c.trusted ? dir_ / "ca.pem" : std::filesystem::path();
    const std::string where = std::string(c.cause) + " https://" + c.host + kCliVersionPath;
    std::filesystem::remove_all(context_.Places.CatalogueFolder);
    const Run first = Cli({"list"});
    EXPECT_EQ(first.status, 1);
    EXPECT_NE(first.err.find("无法获取书目：读取版本数据失败，" + where), std::string::npos) << first.err;

    OldTerm(oldVersion_);
    const Run refresh = Cli({"refresh"});
    EXPECT_EQ(refresh.status, 1);
    EXPECT_NE(refresh.err.find("无法更新书目：读取版本数据失败，" + where), std::string::npos) << refresh.err;
  }
}

// A catalogue past the limit: the first 100,000 books are kept and saved
// as a whole catalogue, and the companion says the rest were left out.
TEST_F(CliRefresh, ACatalogueOfMoreThanTheLimitKeepsTheFirstAndSaysSo) {
  std::string part = "[";
  for (int n = 1; n <= BookLimit + 5; ++n)
    part += std::string(n > 1 ? "," : "") + R"({"id":")" + std::to_string(n) + R"(","title":"T)" + std::to_string(n) +
            "\"}";
  {
    std::lock_guard lock(mutex_);
    part_ = part + "]";
  }
  const Run run = Cli({"refresh"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("书目超过 100000 本，只保留前 100000 本"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("已获取书目 100000 本"), std::string::npos) << run.err;
  EXPECT_EQ(std::filesystem::file_size(context_.Places.CatalogueFolder / MoreBooksFileName),
            32u + static_cast<std::uintmax_t>(BookLimit - BooksFileRecords) * 350u);
}

TEST_F(CliRefresh, ListRefreshesFirstAndListsTheNewCatalogue) {
  OldTerm(oldVersion_);
  EXPECT_NE(Cli({"list"}).out.find("英语三年级下册"), std::string::npos) << "without --refresh, the cache";
  const Run run = Cli({"list", "--refresh"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("语文一年级上册"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("英语三年级下册"), std::string::npos) << run.out;
}

// A refresh that fails or is stopped changes nothing; `list --refresh`
// still prints the list it has, the failure on standard error and status 1.
TEST_F(CliRefresh, AFailedOrInterruptedRefreshChangesNothing) {
  struct Case {
    const char* name;
    bool broken;
    bool interrupted;
    int status;
    const char* said;
  };
  for (const Case& c :
       {Case{"a part file broken", true, false, 1, "无法更新书目：书目文件 1/1 读取失败，数据格式错误 https://"},
        Case{"Ctrl+C", false, true, 130, "已中断"}}) {
    SCOPED_TRACE(c.name);
    OldTerm(oldVersion_);
    const std::string books = Saved(BooksFileName);
    broken_ = c.broken;
    context_.Interrupted = [&] { return c.interrupted; };
    for (const char* command : {"refresh", "list"}) {
      std::vector<std::string> args = {command};
      if (std::string(command) == "list") args.emplace_back("--refresh");
      const Run run = Cli(args);
      EXPECT_EQ(run.status, c.status) << command;
      // A refresh that failed leaves the list it had, to be printed; one
      // stopped by Ctrl+C, nothing.
      const bool listed = std::string(command) == "list" && !c.interrupted;
      EXPECT_EQ(run.out.find("英语三年级下册") != std::string::npos, listed) << command << ": " << run.out;
      if (!listed) EXPECT_EQ(run.out, "") << command;
      EXPECT_NE(run.err.find(c.said), std::string::npos) << command << ": " << run.err;
      EXPECT_TRUE(Saved(BooksFileName) == books) << command;
      EXPECT_EQ(Saved(VersionFileName), oldVersion_) << command;
    }
  }
}

}  // namespace
