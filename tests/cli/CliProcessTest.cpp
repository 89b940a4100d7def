// The companion as a whole program: a copy of the demo build's
// chengye-textbooks-cli in a folder of its own, with a books.xl written for
// the test, against the sample service it finds in the service.env beside
// it.

#include <gtest/gtest.h>
#include <signal.h>
#include <simdjson.h>
#include <sys/xattr.h>

#include <fstream>
#include <iomanip>
#include <map>
#include <set>
#include <sstream>

#include "support/BookServer.h"
#include "support/BooksFixture.h"
#include "support/ChildProcess.h"
#include "support/SampleService.h"
#include "support/TempDir.h"

namespace {

using namespace std::chrono_literals;

constexpr std::uint64_t kBigBookSize = 20971520;

// A folder holding a copy of the program: books.xl and assets/ lie beside it.
class ProgramFolder {
 public:
  // The demo build finds its service in service.env beside it: a copy of
  // `serviceFile`, or an address nobody listens on.
  // `name`, when given, is a folder within the test's folder that holds it
  // all.
  explicit ProgramFolder(const std::vector<FixtureBook>& books, const std::filesystem::path& serviceFile = {},
                         const std::string& name = {})
      : folder_(name.empty() ? dir_.path() : dir_ / name) {
    std::filesystem::create_directories(folder_);
    std::filesystem::copy_file(CLI_PROGRAM, program_);
    WriteBooksFile(folder_ / "books.xl", books);
    if (serviceFile.empty())
      WriteFileBytes(folder_ / "service.env", "HOST=127.0.0.1:1\n");
    else
      std::filesystem::copy_file(serviceFile, folder_ / "service.env");
  }

  ChildProcess Start(const std::vector<std::string>& args,
                     ChildProcess::Output output = ChildProcess::Output::File) const {
    return ChildProcess(program_, args, output);
  }
  const std::filesystem::path& Path() const { return folder_; }
  std::filesystem::path Book(const std::string& name) const { return folder_ / "assets" / name; }
  std::filesystem::path Part(const std::string& name) const { return folder_ / "assets" / (name + ".part"); }
  std::uintmax_t SizeOf(const std::filesystem::path& file) const {
    std::error_code ec;
    const auto size = std::filesystem::file_size(file, ec);
    return ec ? 0 : size;
  }
  // Every name in the folder, assets/ included.
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::recursive_directory_iterator(folder_))
      names.push_back(std::filesystem::relative(e.path(), folder_).string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  TempDir dir_;
  std::filesystem::path folder_;
  std::filesystem::path program_ = folder_ / "chengye-textbooks-cli";
};

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Five books, enough for an index to lie outside the catalogue.
std::vector<FixtureBook> FiveBooks() { return NumberedBooks(5); }

struct BadArgumentsCase {
  const char* name;
  std::vector<std::string> args;
  const char* says;
};

void PrintTo(const BadArgumentsCase& c, std::ostream* os) { *os << c.name; }

class BadArguments : public ::testing::TestWithParam<BadArgumentsCase> {};

// Exit status 2, one line on standard error that says what is wrong, and
// nothing done: no network, no folder, no file.
TEST_P(BadArguments, OneLineAndStatusTwo) {
  const BadArgumentsCase& c = GetParam();
  const ProgramFolder folder(FiveBooks());
  const auto before = folder.Files();
  ChildProcess cli = folder.Start(c.args);

  EXPECT_EQ(cli.Wait(10s), 2);
  EXPECT_EQ(cli.Out(), "");
  const std::string err = cli.Err();
  EXPECT_EQ(Lines(err).size(), 1u) << err;
  EXPECT_TRUE(err.ends_with("\n")) << err;
  EXPECT_TRUE(Has(err, c.says)) << err;
  EXPECT_EQ(folder.Files(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, BadArguments,
    ::testing::Values(BadArgumentsCase{"NoCommand", {}, "缺少命令"},
                      BadArgumentsCase{"UnknownCommand", {"fetch"}, "未知的命令“fetch”"},
                      BadArgumentsCase{"TwoCommands", {"list", "download"}, "无法识别的参数：download"},
                      BadArgumentsCase{"UnknownStage", {"list", "--stage", "大学"}, "未知的年段“大学”"},
                      BadArgumentsCase{"UnknownSubject", {"download", "--subject", "天文"}, "未知的科目“天文”"},
                      BadArgumentsCase{"UnknownEdition", {"list", "--edition", "新编版"}, "未知的版本“新编版”"},
                      BadArgumentsCase{"OptionWithoutValue", {"list", "--stage"}, "--stage 缺少取值"},
                      BadArgumentsCase{"UnknownOption", {"list", "--colour"}, "无法识别的参数：--colour"},
                      BadArgumentsCase{"JobsZero", {"download", "--jobs", "0"}, "--jobs 须为 1 到 8"},
                      BadArgumentsCase{"JobsNine", {"download", "--jobs", "9"}, "--jobs 须为 1 到 8"},
                      BadArgumentsCase{"JobsNotANumber", {"download", "--jobs", "two"}, "--jobs 须为 1 到 8"},
                      BadArgumentsCase{"IndexNotANumber", {"download", "3a"}, "序号须为 1 到 3000"},
                      BadArgumentsCase{"IndexZero", {"download", "0"}, "序号须为 1 到 3000"},
                      BadArgumentsCase{"IndexOutsideTheCatalogue", {"download", "2", "6"}, "书目中没有序号 6"},
                      BadArgumentsCase{"IndexWithFilters", {"download", "2", "--subject", "数学"}, "不能再给筛选条件"},
                      BadArgumentsCase{"IndexToList", {"list", "2"}, "无法识别的参数：2"}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Help, InTheUsualFormForTheProgramAndEachCommand) {
  const ProgramFolder folder(FiveBooks());
  for (const std::vector<std::string>& args : {std::vector<std::string>{"--help"}, {"download", "--help"}}) {
    ChildProcess cli = folder.Start(args);
    EXPECT_EQ(cli.Wait(10s), 0);
    const std::string out = cli.Out();
    EXPECT_TRUE(out.starts_with(args.size() == 1 ? "澄页" : "下载")) << out;
    EXPECT_TRUE(Has(out, "用法: chengye-textbooks-cli")) << out;
    EXPECT_TRUE(Has(out, args.size() == 1 ? "download" : "--jobs 数目")) << out;
    EXPECT_EQ(cli.Err(), "");
  }
}

// A title holding a terminal's control sequence and a bell: the lines for
// people show them as visible signs, so the terminal neither turns red nor
// rings; the JSON keeps them, escaped.
TEST(ControlCharacters, ShowAsSignsToPeopleAndStayEscapedInJson) {
  const std::string title = "\x1b[31m数学\a七年级";
  const std::string shown = "␛[31m数学␇七年级";
  const ProgramFolder folder({{title, "人教版"}});
  for (const std::vector<std::string>& args : {std::vector<std::string>{"list"}, {"download", "--dry-run"}}) {
    ChildProcess cli = folder.Start(args);
    ASSERT_EQ(cli.Wait(10s), 0) << cli.Err();
    const std::string out = cli.Out();
    EXPECT_TRUE(Has(out, shown)) << out;
    for (const std::string& text : {out, cli.Err()})
      EXPECT_EQ(text.find_first_of("\x1b\a"), std::string::npos) << args[0] << ": " << text;
  }

  ChildProcess json = folder.Start({"list", "--json"});
  ASSERT_EQ(json.Wait(10s), 0) << json.Err();
  EXPECT_TRUE(Has(json.Out(), R"("title": "\u001b[31m数学\u0007七年级")")) << json.Out();
  simdjson::dom::parser parser;
  const simdjson::dom::element books = parser.parse(json.Out());
  EXPECT_EQ(std::string(std::string_view(books.at(0)["title"])), title);
}

// A program folder whose name is not UTF-8 (bytes e9 ff): the JSON stays
// UTF-8, with U+FFFD for each byte that does not fit.
TEST(JsonOutput, IsUtf8WhateverTheFolderIsNamed) {
  const ProgramFolder folder(FiveBooks(), {}, "\xe9\xff");
  ChildProcess cli = folder.Start({"list", "--json"});
  ASSERT_EQ(cli.Wait(10s), 0) << cli.Err();
  simdjson::dom::parser parser;
  simdjson::dom::element books;
  ASSERT_EQ(parser.parse(cli.Out()).get(books), simdjson::SUCCESS) << "not UTF-8: " << cli.Out();
  const std::string expected = (folder.Path().parent_path() / "\uFFFD\uFFFD" / "assets" / "课本 1_人教版.pdf").string();
  EXPECT_EQ(std::string(std::string_view(books.at(0)["file"])), expected);
}

// A books folder that cannot be made (here a file stands in its place): one
// line in Chinese that names it, as every other file error does.
TEST(BooksFolder, ThatCannotBeMadeIsNamed) {
  const ProgramFolder folder(FiveBooks());
  WriteFileBytes(folder.Path() / "assets", "");
  ChildProcess cli = folder.Start({"download", "1"});
  ASSERT_EQ(cli.Wait(10s), 1);
  EXPECT_EQ(cli.Out(), "");
  EXPECT_EQ(cli.Err(), "chengye-textbooks-cli: 无法创建文件夹 \"" + (folder.Path() / "assets").string() + "\"。" +
                           "路径中有一项不是文件夹\n");
}

class FullOutput : public ::testing::TestWithParam<std::vector<std::string>> {};

// Standard output on a full device: the output is short, which the run
// says on standard error, in the status too. (A reader that goes is quiet:
// AClosedOutputEndsTheRunQuietly.)
TEST_P(FullOutput, SaysSoAndFails) {
  const ProgramFolder folder(FiveBooks());
  std::vector<std::string> args = {"-c", "exec \"$0\" \"$@\" >/dev/full",
                                   (folder.Path() / "chengye-textbooks-cli").string()};
  args.insert(args.end(), GetParam().begin(), GetParam().end());
  ChildProcess cli("/bin/sh", args);
  ASSERT_EQ(cli.Wait(30s), 1) << cli.Err();
  EXPECT_EQ(cli.Err().substr(cli.Err().rfind("chengye-textbooks-cli: ")),
            "chengye-textbooks-cli: 无法写入标准输出，输出不完整\n")
      << cli.Err();
}

INSTANTIATE_TEST_SUITE_P(Commands, FullOutput,
                         ::testing::Values(std::vector<std::string>{"list"}, std::vector<std::string>{"list", "--json"},
                                           std::vector<std::string>{"--help"},
                                           std::vector<std::string>{"download", "1", "--dry-run"}));

struct FullDiskCase {
  const char* name;
  int books;
  std::size_t bookMb;
  int diskMb;
  int arrive;
  const char* missing;  // what the others lack, as the summary says it
};

void PrintTo(const FullDiskCase& c, std::ostream* os) { *os << c.name; }

class FullDisk : public ::testing::TestWithParam<FullDiskCase> {};

// Books of known length side by side onto a disk that has room for only
// some of them (a small tmpfs over the books folder, in a mount namespace
// of the program's own): those that fit arrive whole, each of the others
// says how much room it lacks and leaves no bytes behind.
TEST_P(FullDisk, StillYieldsWholeBooks) {
  const FullDiskCase& c = GetParam();
  TempDir dir;
  BookServer server(dir / "ca.pem", Pdf(c.bookMb << 20));
  server.AnswerTogether(c.books);  // all of them on their way at once
  const std::string url = server.Url("assets_document");
  WriteFileBytes(dir / "service.env",
                 "HOST=" + url.substr(8, url.find('/', 8) - 8) + "\nCA_BUNDLE=" + (dir / "ca.pem").string() + "\n");
  std::vector<FixtureBook> books;
  std::vector<std::string> args = {"download", "--jobs", "3"};
  for (int k = 1; k <= c.books; ++k) {
    books.push_back({"课本" + std::to_string(k), "人教版", "id-" + std::to_string(k)});
    args.push_back(std::to_string(k));
  }
  const ProgramFolder folder(books, dir / "service.env");
  std::filesystem::create_directories(folder.Book(""));
  WriteFileBytes(dir / "book.pdf", server.Book());
  // What the books folder held, read before the namespace and its disk go.
  const std::string script =
      "folder=$1 book=$2 listing=$3; shift 3\n"
      "mount -t tmpfs -o size=" +
      std::to_string(c.diskMb) +
      "m none \"$folder/assets\" || exit 99\n"
      "\"$folder/chengye-textbooks-cli\" \"$@\"; status=$?\n"
      "cd \"$folder/assets\" && for f in *; do\n"
      "  if cmp -s \"$f\" \"$book\"; then echo \"$f whole\"; elif [ -e \"$f\" ]; then echo \"$f\"; fi\n"
      "done >\"$listing\"\n"
      "exit $status\n";
  std::vector<std::string> shell = {
      "-rm", "sh", "-c", script, "sh", folder.Path().string(), (dir / "book.pdf").string(), (dir / "listing").string()};
  shell.insert(shell.end(), args.begin(), args.end());
  ChildProcess cli("/usr/bin/unshare", shell);
  ASSERT_EQ(cli.Wait(60s), 1) << cli.Out() << cli.Err();

  std::vector<std::string> whole;
  for (const std::string& line : Lines(ReadFileBytes(dir / "listing"))) {
    EXPECT_TRUE(line.ends_with(".pdf whole")) << "left in the folder: " << line;
    whole.push_back(line);
  }
  EXPECT_EQ(whole.size(), static_cast<std::size_t>(c.arrive)) << cli.Err();
  const int held = c.books - c.arrive;
  EXPECT_TRUE(
      Has(cli.Err(), "完成 " + std::to_string(c.arrive) + " 本，跳过 0 本，失败 " + std::to_string(held) + " 本"))
      << cli.Err();
  std::size_t said = 0;
  for (std::size_t at = 0;
       (at = cli.Err().find(std::string("：磁盘空间不足：还需 ") + c.missing + " MB\n", at)) != std::string::npos; ++at)
    ++said;
  EXPECT_EQ(said, static_cast<std::size_t>(held)) << cli.Err();
}

INSTANTIATE_TEST_SUITE_P(Disks, FullDisk,
                         ::testing::Values(FullDiskCase{"TwoBooksRoomForOne", 2, 20, 30, 1, "10.0"},
                                           FullDiskCase{"ThreeBooksRoomForTwo", 3, 10, 25, 2, "5.0"}),
                         [](const auto& p) { return std::string(p.param.name); });

// The sample service in a folder of its own, on whatever loopback ports are
// free, for the tests of one process.
class DemoService {
 public:
  DemoService() {
    ChildProcess start(SAMPLE_SERVICE_TOOLS "/start.sh", {Dir().string()});
    started_ = start.Wait(120s) == 0;
    if (!started_) ADD_FAILURE() << "start.sh failed:\n" << start.Err();
  }
  ~DemoService() { ChildProcess(SAMPLE_SERVICE_TOOLS "/stop.sh", {Dir().string()}).Wait(30s); }

  bool Started() const { return started_; }
  SampleService Files() const { return SampleService::Load(Dir()); }
  // What the demo build reads beside itself to find its service.
  std::filesystem::path ServiceFile() const { return Dir() / "service.env"; }
  std::filesystem::path Www(const std::string& path) const { return Files().www / path; }

  // Kills nginx's workers, as a line that drops ends every connection;
  // nginx starts new ones at once.
  void KillWorkers() const {
    std::ifstream pidFile(Dir() / "nginx.pid");
    long master = 0;
    pidFile >> master;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      std::ifstream status(entry.path() / "status");
      for (std::string line; std::getline(status, line);)
        if (line.rfind("PPid:", 0) == 0) {
          if (master > 0 && std::stol(line.substr(5)) == master)
            ::kill(static_cast<pid_t>(std::stol(entry.path().filename())), SIGKILL);
          break;
        }
    }
  }

  // One line per reply: "STATUS BODY_BYTES_SENT "RANGE" URI".
  std::vector<std::string> Transfers() const { return Lines(ReadFileBytes(Dir() / "logs" / "transfers.log")); }

 private:
  const std::filesystem::path& Dir() const { return dir_.path(); }

  TempDir dir_;
  bool started_ = false;
};

struct Transfer {
  int status;
  std::uint64_t bytes;
  std::string range;
  std::string uri;
};

Transfer ReadTransfer(const std::string& line) {
  Transfer t{};
  std::istringstream in(line);
  in >> t.status >> t.bytes >> std::quoted(t.range) >> t.uri;
  return t;
}

// The transfers of one program run: the log's lines after `from`, for `id`.
std::vector<Transfer> TransfersOf(const std::vector<std::string>& log, std::size_t from, const std::string& id) {
  std::vector<Transfer> found;
  for (std::size_t i = from; i < log.size(); ++i) {
    const Transfer t = ReadTransfer(log[i]);
    if (Has(t.uri, "/" + id + ".pkg/")) found.push_back(t);
  }
  return found;
}

class WithService : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { service_ = new DemoService; }
  static void TearDownTestSuite() { delete service_; }
  void SetUp() override { ASSERT_TRUE(service_->Started()); }

  static DemoService* service_;
};

DemoService* WithService::service_ = nullptr;

// A stage and a subject pick six books of nine: one whose connection
// drops halfway (it continues from where it stopped), one that lies only
// under the alternate address, one with an HTML page in its usual place.
// Two books share a title and edition and get files of their own: one of
// them is found under the name it had before (it records its address) and
// is renamed, not fetched; the same book listed twice is fetched once; and
// one book is there already. Every book arrives whole, and nothing else is
// left.
TEST_F(WithService, DownloadsAFilteredSetWhateverHappensOnTheWay) {
  const SampleService files = service_->Files();
  const std::string moved = files.Ids("only_alternate_ids").at(0);
  const std::string html = files.Ids("html_in_place_ids").at(0);
  const ProgramFolder folder({{"数学七年级上册", "人教版", "slow-20mb"},
                              {"数学七年级下册", "人教版", moved},
                              {"数学八年级上册", "人教版", html},
                              {"数学八年级下册", "人教版", "size-9999"},
                              {"数学八年级下册", "人教版", "book-5"},
                              {"数学九年级上册", "人教版", "size-1000"},
                              {"语文七年级上册", "人教版", "missing"},
                              {"数学一年级上册", "人教版", "missing"},
                              {"数学八年级下册", "人教版", "size-9999"}},
                             service_->ServiceFile());
  std::filesystem::create_directories(folder.Book(""));
  WriteFileBytes(folder.Book("数学九年级上册_人教版.pdf"), "downloaded before");
  // Book 5's file from before a second book of its title and edition came:
  // whole, as a download leaves a book.
  const auto former = folder.Book("数学八年级下册_人教版.pdf");
  const std::string book5 = Pdf(20000);
  WriteFileBytes(former, book5);
  const std::string origin = "https://" + files.host + "/edu_product/esp/assets_document/book-5.pkg/pdf.pdf";
  ASSERT_EQ(::setxattr(former.c_str(), "user.xdg.origin.url", origin.data(), origin.size(), 0), 0);
  const std::vector<std::string> filter = {"download", "--stage", "初中", "--subject", "数学"};

  std::vector<std::string> dryRun = filter;
  dryRun.push_back("--dry-run");
  const std::size_t logStart = service_->Transfers().size();
  ChildProcess plan = folder.Start(dryRun);
  ASSERT_EQ(plan.Wait(30s), 0) << plan.Err();
  const std::vector<std::string> planned = Lines(plan.Out());
  ASSERT_EQ(planned.size(), 7u) << plan.Out();
  for (int n : {1, 2, 3, 4}) EXPECT_TRUE(Has(planned[n - 1], "下载 #" + std::to_string(n) + " ")) << planned[n - 1];
  EXPECT_TRUE(Has(planned[3], "数学八年级下册_人教版[size-999].pdf")) << planned[3];
  EXPECT_TRUE(
      Has(plan.Out(), "改名 #5 数学八年级下册 人教版：数学八年级下册_人教版.pdf → 数学八年级下册_人教版[book-5].pdf"));
  EXPECT_TRUE(Has(plan.Out(), "跳过 #6 数学九年级上册 人教版（已下载）"));
  EXPECT_TRUE(Has(plan.Out(), "跳过 #9 数学八年级下册 人教版（与 #4 是同一个文件）"));
  EXPECT_EQ(plan.Err(), "将下载 4 本，跳过 3 本\n") << "the summary is for the reader, beside the rows";
  EXPECT_EQ(service_->Transfers().size(), logStart) << "a dry run fetches nothing";
  EXPECT_TRUE(std::filesystem::exists(former)) << "nor renames anything";

  std::vector<std::string> run = filter;
  run.insert(run.end(), {"--jobs", "3"});
  ChildProcess cli = folder.Start(run);
  ASSERT_TRUE(WaitFor([&] { return folder.SizeOf(folder.Part("数学七年级上册_人教版.pdf")) >= (3u << 20); }, 30s));
  service_->KillWorkers();
  ASSERT_EQ(cli.Wait(60s), 0) << cli.Out() << cli.Err();

  const std::string out = cli.Out();
  EXPECT_TRUE(Has(cli.Err(), "完成 4 本，跳过 3 本，失败 0 本")) << cli.Err();
  EXPECT_FALSE(Has(out, "本，跳过")) << "no summary among the rows";
  EXPECT_EQ(Lines(out).at(0),
            "改名 #5 数学八年级下册 人教版：数学八年级下册_人教版.pdf → 数学八年级下册_人教版[book-5].pdf")
      << out;
  EXPECT_EQ(Lines(out).at(1), "开始 #1 数学七年级上册 人教版") << out;
  EXPECT_FALSE(Has(out, "\x1b[")) << "plain lines when the output is no terminal";
  EXPECT_TRUE(ReadFileBytes(folder.Book("数学七年级上册_人教版.pdf")) ==
              ReadFileBytes(service_->Www("edu_product/esp/assets_document/big-20mb.pkg/pdf.pdf")));
  EXPECT_TRUE(ReadFileBytes(folder.Book("数学七年级下册_人教版.pdf")) ==
              ReadFileBytes(service_->Www("edu_product/esp/assets/" + moved + ".pkg/pdf.pdf")));
  EXPECT_TRUE(ReadFileBytes(folder.Book("数学八年级上册_人教版.pdf")) ==
              ReadFileBytes(service_->Www("edu_product/esp/assets/" + html + ".pkg/pdf.pdf")));
  EXPECT_TRUE(ReadFileBytes(folder.Book("数学八年级下册_人教版[size-999].pdf")) ==
              ReadFileBytes(service_->Www("edu_product/esp/assets_document/size-9999.pkg/pdf.pdf")));
  EXPECT_TRUE(ReadFileBytes(folder.Book("数学八年级下册_人教版[book-5].pdf")) == book5);
  EXPECT_EQ(ReadFileBytes(folder.Book("数学九年级上册_人教版.pdf")), "downloaded before");
  EXPECT_EQ(folder.Files(),
            (std::vector<std::string>{"assets", "assets/数学七年级上册_人教版.pdf", "assets/数学七年级下册_人教版.pdf",
                                      "assets/数学九年级上册_人教版.pdf", "assets/数学八年级上册_人教版.pdf",
                                      "assets/数学八年级下册_人教版[book-5].pdf",
                                      "assets/数学八年级下册_人教版[size-999].pdf", "books.xl", "chengye-textbooks-cli",
                                      "service.env"}));

  const auto log = service_->Transfers();
  const auto slow = TransfersOf(log, logStart, "slow-20mb");
  ASSERT_FALSE(slow.empty());
  EXPECT_EQ(slow.back().status, 206) << "the cut book continued where it stopped";
  EXPECT_EQ(TransfersOf(log, logStart, "missing").size(), 0u) << "books outside the filter are never fetched";
  EXPECT_EQ(TransfersOf(log, logStart, "size-9999").size(), 1u) << "a book listed twice is fetched once";
  EXPECT_EQ(TransfersOf(log, logStart, "book-5").size(), 0u) << "a book found under its former name is not fetched";
  EXPECT_EQ(TransfersOf(log, logStart, "size-1000").size(), 0u) << "a book already there is not fetched";
}

// Ctrl+C while two books are on their way and a third waits: the running
// ones keep what they got, nothing stands under a book's name, and the next
// run fetches only the rest of each.
TEST_F(WithService, AnInterruptedRunContinuesWhereItStopped) {
  const ProgramFolder folder({{"物理八年级上册", "人教版", "slow-20mb"},
                              {"物理八年级下册", "人教版", "slow-20mb"},
                              {"物理九年级全一册", "人教版", "size-9999"}},
                             service_->ServiceFile());
  const std::vector<std::string> names = {"物理八年级上册_人教版.pdf", "物理八年级下册_人教版.pdf",
                                          "物理九年级全一册_人教版.pdf"};

  ChildProcess first = folder.Start({"download", "1", "2", "3", "--jobs", "2"});
  ASSERT_TRUE(WaitFor(
      [&] {
        return folder.SizeOf(folder.Part(names[0])) >= (2u << 20) && folder.SizeOf(folder.Part(names[1])) >= (2u << 20);
      },
      30s));
  first.Signal(SIGINT);
  ASSERT_EQ(first.Wait(5s), 130) << first.Out() << first.Err();

  EXPECT_TRUE(Has(first.Err(), "已中断：完成 0 本，跳过 0 本，失败 0 本，未完成 3 本")) << first.Err();
  const std::uintmax_t kept[] = {folder.SizeOf(folder.Part(names[0])), folder.SizeOf(folder.Part(names[1]))};
  EXPECT_EQ(folder.Files(),
            (std::vector<std::string>{"assets", "assets/" + names[0] + ".part", "assets/" + names[1] + ".part",
                                      "books.xl", "chengye-textbooks-cli", "service.env"}));
  const std::size_t logStart = service_->Transfers().size();

  ChildProcess second = folder.Start({"download", "1", "2", "3", "--jobs", "2"});
  ASSERT_EQ(second.Wait(60s), 0) << second.Out() << second.Err();

  EXPECT_TRUE(Has(second.Err(), "完成 3 本，跳过 0 本，失败 0 本")) << second.Err();
  const std::string big = ReadFileBytes(service_->Www("edu_product/esp/assets_document/big-20mb.pkg/pdf.pdf"));
  EXPECT_TRUE(ReadFileBytes(folder.Book(names[0])) == big);
  EXPECT_TRUE(ReadFileBytes(folder.Book(names[1])) == big);
  EXPECT_TRUE(ReadFileBytes(folder.Book(names[2])) ==
              ReadFileBytes(service_->Www("edu_product/esp/assets_document/size-9999.pkg/pdf.pdf")));
  EXPECT_EQ(folder.Files().size(), 7u) << "no partial file is left";

  // Each book's rest, from exactly where its partial file ended.
  std::multiset<std::string> asked, expected;
  for (const Transfer& t : TransfersOf(service_->Transfers(), logStart, "slow-20mb")) {
    EXPECT_EQ(t.status, 206);
    EXPECT_EQ(t.bytes, kBigBookSize - std::stoull(t.range.substr(6)));
    asked.insert(t.range);
  }
  for (const auto size : kept) expected.insert("bytes=" + std::to_string(size) + "-");
  EXPECT_EQ(asked, expected);
}

// `download … | head -1`: once the reader has its line and goes, the batch
// ends quietly with the status a SIGPIPE gives. What arrived stays for the
// next run; nothing empty is left behind.
TEST_F(WithService, AClosedOutputEndsTheRunQuietly) {
  const std::string name = "化学九年级上册_人教版.pdf";
  for (const std::uintmax_t before : {std::uintmax_t{0}, std::uintmax_t{1} << 20}) {
    SCOPED_TRACE(before);
    const ProgramFolder folder({{"化学九年级上册", "人教版", "slow-20mb"}, {"化学九年级下册", "人教版", "size-9999"}},
                               service_->ServiceFile());
    ChildProcess cli = folder.Start({"download", "1", "2", "--jobs", "1"}, ChildProcess::Output::Pipe);
    EXPECT_EQ(cli.ReadLine(30s), "开始 #1 化学九年级上册 人教版");
    ASSERT_TRUE(WaitFor([&] { return folder.SizeOf(folder.Part(name)) >= before; }, 30s));
    cli.CloseOutput();

    ASSERT_EQ(cli.Wait(10s), 141);
    EXPECT_EQ(cli.Err(), "");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.Path()))
      EXPECT_FALSE(entry.is_regular_file() && entry.file_size() == 0) << "left empty: " << entry.path();
    if (before > 0) {
      EXPECT_GE(folder.SizeOf(folder.Part(name)), before) << "what arrived is kept";
    }
    EXPECT_FALSE(std::filesystem::exists(folder.Book(name)));
  }
}

// A book that no address delivers: the others arrive, and the summary says
// why it failed and where it was looked for.
TEST_F(WithService, AFailureIsReportedWithItsReasonAndAddress) {
  const ProgramFolder folder({{"英语七年级上册", "外研社版", "missing"}, {"英语七年级下册", "外研社版", "size-9999"}},
                             service_->ServiceFile());

  ChildProcess cli = folder.Start({"download", "--subject", "英语"});
  ASSERT_EQ(cli.Wait(60s), 1) << cli.Out() << cli.Err();

  const std::string err = cli.Err();
  EXPECT_TRUE(Has(err, "完成 1 本，跳过 0 本，失败 1 本")) << err;
  EXPECT_TRUE(Has(err, "失败 #1 英语七年级上册 外研社版：服务器答复 404\n    https://" + service_->Files().host +
                           "/edu_product/esp/assets_document/missing.pkg/pdf.pdf\n"))
      << err;
  EXPECT_EQ(folder.Files(), (std::vector<std::string>{"assets", "assets/英语七年级下册_外研社版.pdf", "books.xl",
                                                      "chengye-textbooks-cli", "service.env"}));
}

// The catalogue comes compressed, as the service sends it to whoever asks;
// a refresh imports only what the service publishes anew, and a books.xl
// kept without its version file may be of any version.
TEST_F(WithService, ARefreshFetchesTheCatalogueCompressedAndOnlyWhenTheServiceHasANewOne) {
  const ProgramFolder folder(FiveBooks(), service_->ServiceFile());
  const std::string catalogue = "zxx/ndrs/resources/tch_material/";
  auto fetched = [&](std::size_t from) {
    std::map<std::string, std::uint64_t> sent;
    const std::vector<std::string> log = service_->Transfers();
    for (std::size_t i = from; i < log.size(); ++i) {
      const Transfer t = ReadTransfer(log[i]);
      if (Has(t.uri, catalogue)) sent[t.uri.substr(t.uri.rfind('/') + 1)] += t.bytes;
    }
    return sent;
  };
  auto refresh = [&](const char* says) {
    const std::size_t from = service_->Transfers().size();
    ChildProcess cli = folder.Start({"refresh"});
    EXPECT_EQ(cli.Wait(60s), 0) << cli.Err();
    EXPECT_TRUE(Has(cli.Err(), says)) << cli.Err();
    EXPECT_EQ(cli.Out(), "");
    return fetched(from);
  };

  const auto first = refresh("书目已更新：3000 本");
  ASSERT_EQ(first.size(), 4u);
  for (const char* part : {"part_100.json", "part_101.json", "part_102.json"})
    EXPECT_LT(first.at(part) * 5, std::filesystem::file_size(service_->Www(catalogue + "parts/" + part))) << part;
  const std::string version = ReadFileBytes(folder.Path() / "books.xl.version");
  EXPECT_EQ(version, ReadFileBytes(service_->Www(catalogue + "version/data_version.json")));

  EXPECT_EQ(refresh("书目已是最新，共 3000 本").size(), 1u) << "only the version file";

  // A new term: the same part files under a version file of other bytes.
  const std::filesystem::path served = service_->Www(catalogue + "version/data_version.json");
  WriteFileBytes(served, version + "\n");
  EXPECT_EQ(refresh("书目已更新：3000 本").size(), 4u);
  EXPECT_EQ(ReadFileBytes(folder.Path() / "books.xl.version"), version + "\n");
  WriteFileBytes(served, version);
}

}  // namespace
