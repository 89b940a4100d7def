// Whose book a file in the books folder is, as every part of the program
// decides it: the window's marks, a plain 打开, the companion's list and its
// download's plan, against a resource server that serves the book "b".

#include <gtest/gtest.h>
#include <sys/xattr.h>

#include <sstream>

#include "catalogue/BookNames.h"
#include "catalogue/CatalogueCache.h"
#include "cli/Cli.h"
#include "download/BookFile.h"
#include "download/BooksPresent.h"
#include "support/BookServer.h"
#include "support/BooksFixture.h"
#include "support/TempDir.h"

namespace {

using download::TBookFileState;

class BookFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string url = server_.Url("assets_document");
    host_ = url.substr(8, url.find('/', 8) - 8);
    context_.ResourceHost = host_;
    context_.CatalogueHost = "127.0.0.1:1";
    context_.Fetch.ExtraCaBundle = dir_ / "ca.pem";
    context_.Places = {dir_ / "data", dir_ / "books"};
  }

  // A fresh folder for `books`: books.xl written, the books folder empty.
  void Catalogue(const std::vector<FixtureBook>& books) {
    std::filesystem::remove_all(context_.Places.CatalogueFolder);
    std::filesystem::remove_all(context_.Places.BooksFolder);
    std::filesystem::create_directories(context_.Places.CatalogueFolder);
    std::filesystem::create_directories(context_.Places.BooksFolder);
    WriteBooksFile(context_.Places.CatalogueFolder / BooksFileName, books);
    table_ = BooksTable(books);
    server_.Reset();
  }

  std::filesystem::path Book(const std::string& name) const { return context_.Places.BooksFolder / name; }

  void Put(const std::string& name, const std::string& bytes, const std::string& origin) {
    WriteFileBytes(Book(name), bytes);
    if (!origin.empty())
      ASSERT_EQ(::setxattr(Book(name).c_str(), "user.xdg.origin.url", origin.data(), origin.size(), 0), 0);
  }

  std::string Address(const std::string& folder, const std::string& id) const {
    return "https://" + host_ + "/edu_product/esp/" + folder + "/" + id + ".pkg/pdf.pdf";
  }

  std::set<std::string> Files() const {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(context_.Places.BooksFolder))
      names.insert(e.path().filename().string());
    return names;
  }

  struct Run {
    int status;
    std::string out, err;
  };
  Run Cli(std::vector<std::string> args) {
    args.insert(args.begin(), "chengye-textbooks-cli");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    std::ostringstream out, err;
    const int status = cli::RunCli(static_cast<int>(argv.size()), argv.data(), context_, out, err);
    return {status, out.str(), err.str()};
  }

  TempDir dir_;
  BookServer server_{dir_ / "ca.pem"};
  std::string host_;
  cli::TCliContext context_;
  std::unique_ptr<TBookTable> table_;
};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

const std::string kOtherId = "a1b2c3d4e5f6";

struct OwnNameCase {
  const char* name;
  // Where the file under the book's own name says it came from: a folder
  // and an id on the test's server, or a whole address ("" for none).
  std::string origin;
  bool anotherBooks;
  // A file already under the other book's first name beside a namesake.
  bool firstNameTaken = false;
};

void PrintTo(const OwnNameCase& c, std::ostream* os) { *os << c.name; }

class OwnName : public BookFileTest, public ::testing::WithParamInterface<OwnNameCase> {
 protected:
  std::string Origin() const {
    const std::string& o = GetParam().origin;
    if (o.starts_with("https://") || o.empty()) return o;
    const std::size_t space = o.find(' ');
    return Address(o.substr(0, space), o.substr(space + 1));
  }
  // The book "b" alone under its title and edition, and a file of its name.
  void Lay() {
    Catalogue({{"语文一年级上册", "人教版", "b"}});
    Put("语文一年级上册_人教版.pdf", theirs_, Origin());
    if (GetParam().firstNameTaken) Put("语文一年级上册_人教版[a1b2c3d4].pdf", "someone's", "");
  }
  std::string Aside() const {
    return GetParam().firstNameTaken ? "语文一年级上册_人教版[a1b2c3d4e].pdf" : "语文一年级上册_人教版[a1b2c3d4].pdf";
  }
  // What the folder holds once the file under the book's name is settled.
  void ExpectSettled() {
    if (GetParam().anotherBooks) {
      EXPECT_TRUE(ReadFileBytes(Book(Aside())) == theirs_) << "moved whole to the other book's name";
      if (GetParam().firstNameTaken) EXPECT_EQ(ReadFileBytes(Book("语文一年级上册_人教版[a1b2c3d4].pdf")), "someone's");
    } else {
      EXPECT_TRUE(ReadFileBytes(Book("语文一年级上册_人教版.pdf")) == theirs_) << "left as it was";
      EXPECT_EQ(Files().size(), GetParam().firstNameTaken ? 2u : 1u);
    }
  }

  const std::string theirs_ = Pdf(30000);
};

// A file under the book's own name that records another book's address is
// not the book: unmarked, not listed as downloaded, not skipped, not opened;
// it moves to the name that book would have beside a namesake, never over
// a file, and the book is fetched. Its own address (on whatever host, under
// either address), no address or an address of no book: the name decides.
TEST_P(OwnName, IsTheBooksUnlessItRecordsAnotherBook) {
  const OwnNameCase& c = GetParam();
  Lay();
  const TBookNames names(*table_);
  EXPECT_EQ(download::BooksInFolder(names, context_.Places.BooksFolder),
            c.anotherBooks ? std::vector<int>{} : std::vector<int>{1});

  const Run plan = Cli({"download", "1", "--dry-run"});
  EXPECT_EQ(plan.status, 0) << plan.err;
  EXPECT_EQ(Has(plan.out, "移开 #1 语文一年级上册 人教版：语文一年级上册_人教版.pdf 是另一本书的文件 → " + Aside()),
            c.anotherBooks)
      << plan.out;
  EXPECT_EQ(Has(plan.err, c.anotherBooks ? "将下载 1 本，跳过 0 本" : "将下载 0 本，跳过 1 本"), true) << plan.err;
  EXPECT_TRUE(ReadFileBytes(Book("语文一年级上册_人教版.pdf")) == theirs_) << "a dry run moves nothing";

  const Run download = Cli({"download", "1"});
  EXPECT_EQ(download.status, 0) << download.err;
  EXPECT_EQ(server_.Requests().size(), c.anotherBooks ? 1u : 0u);
  if (c.anotherBooks) EXPECT_TRUE(ReadFileBytes(Book("语文一年级上册_人教版.pdf")) == server_.Book());
  ExpectSettled();

  Lay();
  const Run list = Cli({"list"});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(Has(list.out, "已下载"), !c.anotherBooks) << list.out;
  ExpectSettled();

  Lay();
  EXPECT_EQ(download::SettleBookFile(names, 1, context_.Places.BooksFolder),
            c.anotherBooks ? TBookFileState::MovedAside : TBookFileState::Here);
  ExpectSettled();
  EXPECT_EQ(server_.Requests().size(), 0u) << "only the download fetches";
}

INSTANTIATE_TEST_SUITE_P(
    Origins, OwnName,
    ::testing::Values(OwnNameCase{"AnotherBooksAddress", "assets_document " + kOtherId, true},
                      OwnNameCase{"AnotherBooksAlternateAddressOnAnotherHost",
                                  "https://old.test:8443/edu_product/esp/assets/" + kOtherId + ".pkg/pdf.pdf", true},
                      OwnNameCase{"AnotherBooksFirstNameTakenAlready", "assets_document " + kOtherId, true, true},
                      OwnNameCase{"ItsOwnAddressOnAMovedService",
                                  "https://moved.test:8443/esp/assets_document/b.pkg/pdf.pdf", false},
                      OwnNameCase{"ItsOwnAlternateAddress", "assets b", false},
                      OwnNameCase{"NoRecordedOrigin", "", false},
                      OwnNameCase{"AnAddressOfNoBook", "https://example.org/downloads/book.pdf", false}),
    [](const auto& p) { return std::string(p.param.name); });

struct FormerFileCase {
  const char* name;
  std::string bytes;
  bool whole;
};

void PrintTo(const FormerFileCase& c, std::ostream* os) { *os << c.name; }

class FormerFile : public BookFileTest, public ::testing::WithParamInterface<FormerFileCase> {};

// The book "b" shares its title and edition now; the plain name holds a
// file that records its address. Only a whole book, as a download checks
// one, is taken for it; anything else stays under its name, untouched, and
// the book is fetched.
TEST_P(FormerFile, IsTakenOverOnlyWhenWhole) {
  const FormerFileCase& c = GetParam();
  for (const char* command : {"download", "list", "open"}) {
    SCOPED_TRACE(command);
    Catalogue({{"数学一年级上册", "人教版", "b"}, {"数学一年级上册", "人教版", "c9d8e7f6a5"}});
    const TBookNames names(*table_);
    ASSERT_EQ(names.NameOf(1), "数学一年级上册_人教版[b].pdf");
    Put("数学一年级上册_人教版.pdf", c.bytes, Address("assets_document", "b"));

    if (std::string(command) == "open") {
      EXPECT_EQ(download::SettleBookFile(names, 1, context_.Places.BooksFolder),
                c.whole ? TBookFileState::Adopted : TBookFileState::ToFetch);
    } else {
      const bool list = std::string(command) == "list";
      const Run run = list ? Cli({"list"}) : Cli({"download", "1"});
      EXPECT_EQ(run.status, 0) << run.err;
      if (list) EXPECT_EQ(Has(run.out, "已下载"), c.whole) << run.out;
      EXPECT_EQ(server_.Requests().size(), c.whole || list ? 0u : 1u);
    }
    if (c.whole) {
      EXPECT_EQ(Files(), std::set<std::string>{"数学一年级上册_人教版[b].pdf"});
      EXPECT_TRUE(ReadFileBytes(Book("数学一年级上册_人教版[b].pdf")) == c.bytes);
    } else {
      EXPECT_TRUE(ReadFileBytes(Book("数学一年级上册_人教版.pdf")) == c.bytes) << "untouched";
      if (std::string(command) == "download")
        EXPECT_TRUE(ReadFileBytes(Book("数学一年级上册_人教版[b].pdf")) == server_.Book());
    }
  }
}

std::string WithoutEnd(std::string pdf) {
  pdf.replace(pdf.rfind("%%EOF"), 5, "     ");
  return pdf;
}

INSTANTIATE_TEST_SUITE_P(Contents, FormerFile,
                         ::testing::Values(FormerFileCase{"AWholeBook", Pdf(20000), true},
                                           FormerFileCase{"TheSmallestBook", Pdf(9999), true},
                                           FormerFileCase{"AnErrorPage", "<html>404 Not Found</html>\n", false},
                                           FormerFileCase{"WithoutItsEnd", WithoutEnd(Pdf(20000)), false},
                                           FormerFileCase{"ShorterThanAnyBook", Pdf(9998), false},
                                           FormerFileCase{"NotStartingAsAPdf", "<" + Pdf(20000).substr(1), false}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
