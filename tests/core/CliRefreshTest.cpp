/*
 * The command line runs inside the test process against a local HTTPS server, which answers for a
 * version file and the single part file it names. SetUp points the context at that server and at
 * temporary folders; OldTerm then puts an older catalogue there, and Cli runs one command. The
 * tests judge a run by its exit status, its two output streams, the files left in the catalogue
 * folder and the paths the server was asked for.
 */
#include <gtest/gtest.h>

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
      // The handlers run on the server's threads while the test's thread clears and reads the same
      // list, so both sides take mutex_.
      std::lock_guard lock(mutex_);
      requested_.push_back(kCliVersionPath);
      res.set_content(served_, "application/json");
    });
    server_.Https().Get("/p1.json", [this](const httplib::Request&, httplib::Response& res) {
      std::lock_guard lock(mutex_);
      requested_.push_back("/p1.json");
      // No status is set, so the HTML page arrives as a successful answer. The failure then lies
      // in reading the content as a part file, not in the transfer.
      if (broken_)
        res.set_content("<html><body>502 Bad Gateway</body></html>", "text/html");
      else
        res.set_content(R"([{"id":"a","title":"语文一年级上册"},{"id":"b","title":"数学一年级上册"}])",
                        "application/json");
    });
    server_.Start();
    context_.CatalogueHost = server_.Host();
    // The same file server_ is given, so that the fetch accepts the test server's certificate.
    context_.Fetch.ExtraCaBundle = dir_ / "ca.pem";
    context_.Places = {dir_ / "data", dir_ / "books"};
    newVersion_ = "{\"version\":2,\"urls\":\"" + server_.Url("/p1.json") + "\"}";
    Serve(newVersion_);
  }

  // Can be called again over an existing folder: both files are written anew, which gives each
  // case of a loop the same start.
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
  // Each run reports its own requests, because the list is emptied first. The lock is let go
  // before RunCli: a handler waits for the same mutex, so holding it would block the answer the
  // command is waiting for. The program name goes into args before the pointers are taken, since
  // an insertion would leave them dangling.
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
  std::string newVersion_;
  const std::string oldVersion_ = R"({"version":1})";
};

TEST_F(CliRefresh, ANewCatalogueReplacesBooksXlAndItsVersionFile) {
  OldTerm(oldVersion_);
  const Run run = Cli({"refresh"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("书目已更新：2 本"), std::string::npos) << run.err;
  // The version file is kept byte for byte as served; the second refresh below finds the same
  // version and leaves the part file alone.
  EXPECT_EQ(Saved(VersionFileName), newVersion_);
  // books.xl holds its titles in GBK, so the search text is converted first. The command's output
  // is searched in UTF-8 as it stands.
  EXPECT_NE(Saved(BooksFileName).find(G("数学一年级上册")), std::string::npos);
  EXPECT_EQ(Saved(BooksFileName).find(G("英语三年级下册")), std::string::npos) << "the old term is gone";

  const std::string books = Saved(BooksFileName);
  const Run again = Cli({"refresh"});
  EXPECT_EQ(again.status, 0) << again.err;
  EXPECT_NE(again.err.find("书目已是最新，共 2 本"), std::string::npos) << again.err;
  EXPECT_EQ(again.requested, std::vector<std::string>{kCliVersionPath}) << "only the version file";
  EXPECT_TRUE(Saved(BooksFileName) == books);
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
  // 130 is the shell's usual status for a program ended by Ctrl+C: 128 plus signal number 2.
  for (const Case& c : {Case{"a part file broken", true, false, 1, "无法更新书目：书目文件 1/1 读取失败"},
                        Case{"Ctrl+C", false, true, 130, "已中断"}}) {
    SCOPED_TRACE(c.name);
    OldTerm(oldVersion_);
    const std::string books = Saved(BooksFileName);
    broken_ = c.broken;
    // The callback refers to this case, which lives until the end of the loop's turn; the next
    // turn sets a new one before it runs a command.
    context_.Interrupted = [&] { return c.interrupted; };
    for (const char* command : {"refresh", "list"}) {
      std::vector<std::string> args = {command};
      if (std::string(command) == "list") args.emplace_back("--refresh");
      const Run run = Cli(args);
      EXPECT_EQ(run.status, c.status) << command;
      // A refresh that failed leaves the list it had, to be printed; one
      // stopped by Ctrl+C, nothing.
      const bool listed = std::string(command) == "list" && !c.interrupted;
      // The broken part file with `list` is the mixed case: the old title is printed, yet the
      // status is still 1.
      EXPECT_EQ(run.out.find("英语三年级下册") != std::string::npos, listed) << command << ": " << run.out;
      if (!listed) EXPECT_EQ(run.out, "") << command;
      EXPECT_NE(run.err.find(c.said), std::string::npos) << command << ": " << run.err;
      EXPECT_TRUE(Saved(BooksFileName) == books) << command;
      EXPECT_EQ(Saved(VersionFileName), oldVersion_) << command;
    }
  }
}

}  // namespace
