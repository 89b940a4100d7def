// The Windows companion as users get it, run under wine from its zip's
// folder, against the sample service that runs here and names itself
// localhost. This driver runs natively: it writes books.xl for each case
// with the program's own code, starts the program as a user would, with
// the locale wine takes its terminal's and arguments' encoding from, and
// sends it Ctrl+C.
//
// From the environment (tests/windows/CMakeLists.txt): COMPANION_FOLDER,
// the unpacked zip's folder; SAMPLE_SERVICE_DIR; TEST_LOCALES, where
// zh_CN.UTF-8 was made; WINE; and wine's own variables.

#include <gtest/gtest.h>
#include <signal.h>
#include <simdjson.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

#include "support/BooksFixture.h"
#include "support/ChildProcess.h"
#include "support/PseudoTerminal.h"
#include "support/SampleService.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr std::uint64_t kBigBookSize = 20971520;

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) throw std::runtime_error(std::string(name) + " is not set: run this through CTest");
  return value;
}

SampleService Service() { return SampleService::Load(Variable("SAMPLE_SERVICE_DIR")); }

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The name of a program folder: Chinese, unless the case runs where wine
// takes only ASCII in a path.
struct FolderName {
  std::string name = "澄页";
};

// A copy of the unpacked zip's folder, with a books.xl of the case's own
// when it has one; books.xl and assets\ land there.
class ProgramFolder {
 public:
  explicit ProgramFolder(const std::vector<FixtureBook>& books = {}, const FolderName& name = {})
      : folder_(dir_ / name.name) {
    fs::copy(Variable("COMPANION_FOLDER"), folder_, fs::copy_options::recursive);
    if (!books.empty()) WriteBooksFile(folder_ / "books.xl", books);
  }

  // The program run by wine in `locale`, as from a shell; standard output
  // and error go to files.
  ChildProcess Start(const std::vector<std::string>& args, const std::string& locale = "zh_CN.UTF-8") const {
    std::vector<std::string> command = {"LANG=" + locale, "LC_ALL=", "LOCPATH=" + Variable("TEST_LOCALES"),
                                        Variable("WINE"), (folder_ / "chengye-textbooks-cli.exe").string()};
    command.insert(command.end(), args.begin(), args.end());
    return ChildProcess("/usr/bin/env", command);
  }
  // The command that runs the program (after `before`, such as a prompt
  // that starts it) under wine in `locale`.
  std::vector<std::string> Command(const std::vector<std::string>& args, const std::vector<std::string>& before = {},
                                   const std::string& locale = "zh_CN.UTF-8") const {
    std::vector<std::string> command = {"/usr/bin/env", "LANG=" + locale,
                                        "LC_ALL=", "LOCPATH=" + Variable("TEST_LOCALES"), Variable("WINE")};
    command.insert(command.end(), before.begin(), before.end());
    command.push_back((folder_ / "chengye-textbooks-cli.exe").string());
    command.insert(command.end(), args.begin(), args.end());
    return command;
  }
  // The same on a terminal: `script` gives it one and copies what it shows
  // to standard output.
  ChildProcess StartOnTerminal(const std::string& args, const std::string& locale) const {
    const std::string command = "LANG=" + locale + " LC_ALL= LOCPATH=" + Variable("TEST_LOCALES") + " " +
                                Variable("WINE") + " " + (folder_ / "chengye-textbooks-cli.exe").string() + " " + args;
    return ChildProcess("/usr/bin/script", {"-qec", command, "/dev/null"});
  }

  const fs::path& Path() const { return folder_; }
  fs::path Book(const std::string& name) const { return folder_ / "assets" / name; }
  std::uintmax_t SizeOf(const fs::path& file) const {
    std::error_code ec;
    const auto size = fs::file_size(file, ec);
    return ec ? 0 : size;
  }
  std::vector<std::string> Files() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder_))
      names.push_back(fs::relative(entry.path(), folder_).string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  TempDir dir_;
  fs::path folder_;
};

std::string Served(const std::string& path) { return ReadFileBytes(Service().www / "edu_product/esp" / path); }

// What nginx answered, a line each: "<status> <bytes> "<Range>" <path>".
std::vector<std::string> Transfers() {
  return Lines(ReadFileBytes(fs::path(Variable("SAMPLE_SERVICE_DIR")) / "logs" / "transfers.log"));
}

// The zip holds the program and the service's authority, and nothing the
// program needs besides: it runs in a wine prefix that has no DLL of the
// build's compiler.
TEST(Zip, HoldsTheProgramsTheirAuthorityAndAReadmeOnly) {
  const ProgramFolder folder;
  EXPECT_EQ(folder.Files(), (std::vector<std::string>{"LICENSE.txt", "README.txt", "ca.pem",
                                                      "chengye-textbooks-cli.exe", "chengye-textbooks.exe"}));
}

// The readme says, in Chinese, for Notepad (UTF-8 with its mark, lines
// ended by CR LF), what the programs are, where their files go and what
// the authority beside them is for.
TEST(Zip, TheReadmeSaysWhatIsInTheFolderAndWhereTheFilesGo) {
  const ProgramFolder folder;
  const std::string readme = ReadFileBytes(folder.Path() / "README.txt");
  EXPECT_TRUE(readme.starts_with("\xef\xbb\xbf澄页电子教科书下载 ")) << readme.substr(0, 80);
  for (const char* part : {"chengye-textbooks.exe：窗口程序", "chengye-textbooks-cli.exe：命令行程序",
                           "ca.pem：本程序所连接的服务的证书颁发机构", "%LOCALAPPDATA%\\chengye-textbooks",
                           "“澄页教科书”文件夹", "assets 文件夹", "遇到问题时"})
    EXPECT_TRUE(Has(readme, part)) << part;
  EXPECT_EQ(std::count(readme.begin(), readme.end(), '\n'), std::count(readme.begin(), readme.end(), '\r'));
  EXPECT_FALSE(Has(readme, "@")) << "a setting of the build was left in it";
}

// Double-clicked in Explorer, the program is alone on a console window that
// closes when it ends: it shows its help and waits for a key. Started from
// a prompt, which shares its console, it says what is missing and ends.
TEST(Console, AloneWithNothingToDoItShowsItsHelpUntilAKeyIsPressed) {
  const ProgramFolder folder;
  PseudoTerminal alone(folder.Command({}));
  ASSERT_TRUE(alone.WaitForText("按任意键关闭此窗口", 60s)) << alone.Text();
  for (const char* part : {"用法", "list", "download", "refresh"}) EXPECT_TRUE(Has(alone.Text(), part)) << part;
  alone.Type("x");
  EXPECT_EQ(alone.Wait(30s), 0) << alone.Text();

  PseudoTerminal fromAPrompt(folder.Command({}, {"cmd", "/c"}));
  EXPECT_EQ(fromAPrompt.Wait(60s), 2) << fromAPrompt.Text();
  EXPECT_TRUE(Has(fromAPrompt.Text(), "缺少命令")) << fromAPrompt.Text();
  EXPECT_FALSE(Has(fromAPrompt.Text(), "按任意键")) << fromAPrompt.Text();
}

// Wine's console takes the escape sequences' mode and prints them as text:
// the progress goes in plain lines there, never in lines redrawn in place.
TEST(Console, ProgressIsInPlainLinesWhereTheConsolePrintsEscapeSequences) {
  const ProgramFolder folder({{"数学七年级上册", "人教版", "size-9999"}, {"语文七年级上册", "人教版"}});
  PseudoTerminal console(folder.Command({"download", "1", "2"}));
  EXPECT_EQ(console.Wait(60s), 0) << console.Text();
  EXPECT_TRUE(Has(console.Text(), "开始 #")) << console.Text();
  EXPECT_TRUE(Has(console.Text(), "完成 2 本")) << console.Text();
  EXPECT_FALSE(Has(console.Text(), "←[")) << console.Text();
}

// The first run fetches the catalogue over TLS, trusting the authority
// that came in the zip, and keeps it beside the program. The JSON is the
// same bytes, UTF-8, whatever the locale: the program writes UTF-8 to a
// file or a pipe itself.
TEST(List, JsonIsTheCataloguesInUtf8InEveryLocale) {
  const ProgramFolder folder({}, {"portable"});
  ChildProcess first = folder.Start({"list", "--json"}, "C");
  ASSERT_EQ(first.Wait(60s), 0) << first.Err();
  EXPECT_EQ(folder.SizeOf(folder.Path() / "books.xl"), 1050000u);
  EXPECT_TRUE(Has(first.Err(), "已获取书目 3000 本")) << first.Err();

  simdjson::dom::parser parser;
  simdjson::dom::array books;
  ASSERT_EQ(parser.parse(first.Out()).get(books), simdjson::SUCCESS) << first.Out().substr(0, 500);
  EXPECT_EQ(books.size(), 3000u);
  simdjson::dom::parser summaryParser;
  const simdjson::dom::element summary = summaryParser.load(Service().summary.string());
  EXPECT_EQ(std::string_view(books.at(0)["id"]), std::string_view(summary["first_entries"].at(0)["id"]));
  EXPECT_EQ(std::string_view(books.at(0)["title"]), "数学一年级上册");
  const std::string file(std::string_view(books.at(0)["file"]));
  EXPECT_TRUE(file.starts_with("Z:\\") && Has(file, "\\portable\\assets\\数学一年级上册_")) << file;

  ChildProcess again = folder.Start({"list", "--json"}, "zh_CN.UTF-8");
  ASSERT_EQ(again.Wait(60s), 0) << again.Err();
  EXPECT_TRUE(again.Out() == first.Out());
}

// Arguments in Chinese reach the program as the shell gave them.
TEST(List, ChineseArgumentsChooseTheBooks) {
  const ProgramFolder folder({{"数学七年级上册", "人教版"},
                              {"数学七年级下册", "北师大版"},
                              {"语文七年级上册", "人教版"},
                              {"数学一年级上册", "人教版"}});
  ChildProcess cli = folder.Start({"list", "--stage", "初中", "--subject", "数学", "--edition", "人教版"});
  ASSERT_EQ(cli.Wait(30s), 0) << cli.Err();
  const std::vector<std::string> rows = Lines(cli.Out());
  ASSERT_EQ(rows.size(), 1u) << cli.Out();
  EXPECT_TRUE(Has(rows[0], "数学七年级上册") && Has(rows[0], "人教版")) << rows[0];
  EXPECT_TRUE(Has(cli.Err(), "共 1 本")) << cli.Err();
}

// On a console the program writes UTF-16, which wine shows on its terminal
// in the terminal's own encoding.
TEST(List, ShowsChineseOnAConsole) {
  const ProgramFolder folder({{"数学七年级上册", "人教版"}, {"语文七年级上册", "北师大版"}});
  ChildProcess cli = folder.StartOnTerminal("list", "zh_CN.UTF-8");
  ASSERT_EQ(cli.Wait(30s), 0) << cli.Err();
  for (const char* text : {"数学七年级上册", "北师大版", "共"}) EXPECT_TRUE(Has(cli.Out(), text)) << text << cli.Out();
}

// Each book arrives byte for byte under its name in Chinese; a "?" in a
// title, which Windows allows in no name, becomes "_".
TEST(Download, BooksArriveWholeUnderTheirNames) {
  const ProgramFolder folder({{"数学七年级上册?", "人教版", "size-9999"},
                              {"语文七年级上册", "人教版", "big-20mb"},
                              {"英语七年级上册", "外研社版"}});
  ChildProcess cli = folder.Start({"download", "1", "2", "3", "--jobs", "2"});
  ASSERT_EQ(cli.Wait(60s), 0) << cli.Out() << cli.Err();
  EXPECT_TRUE(Has(cli.Err(), "完成 3 本，跳过 0 本，失败 0 本")) << cli.Err();
  EXPECT_TRUE(ReadFileBytes(folder.Book("数学七年级上册__人教版.pdf")) ==
              Served("assets_document/size-9999.pkg/pdf.pdf"));
  EXPECT_TRUE(ReadFileBytes(folder.Book("语文七年级上册_人教版.pdf")) ==
              Served("assets_document/big-20mb.pkg/pdf.pdf"));
  EXPECT_TRUE(ReadFileBytes(folder.Book("英语七年级上册_外研社版.pdf")) == Served("default.pdf"));
  // Each records its address in a hidden file beside it.
  EXPECT_EQ(folder.Files(),
            (std::vector<std::string>{
                "LICENSE.txt", "README.txt", "assets", "assets/数学七年级上册__人教版.pdf",
                "assets/数学七年级上册__人教版.pdf.chengye-attributes", "assets/英语七年级上册_外研社版.pdf",
                "assets/英语七年级上册_外研社版.pdf.chengye-attributes", "assets/语文七年级上册_人教版.pdf",
                "assets/语文七年级上册_人教版.pdf.chengye-attributes", "books.xl", "ca.pem",
                "chengye-textbooks-cli.exe", "chengye-textbooks.exe"}));
  EXPECT_TRUE(
      Has(ReadFileBytes(folder.Book("语文七年级上册_人教版.pdf.chengye-attributes")),
          "user.xdg.origin.url=https://" + Service().host + "/edu_product/esp/assets_document/big-20mb.pkg/pdf.pdf\n"));
}

// Ctrl+C while two books are on their way and a third waits: the program
// ends with 130, keeping what arrived in its partial files; the next run
// fetches only the rest of each.
TEST(Download, CtrlCKeepsWhatArrivedAndTheNextRunFetchesTheRest) {
  const ProgramFolder folder({{"物理八年级上册", "人教版", "slow-20mb-1"},
                              {"物理八年级下册", "人教版", "slow-20mb-2"},
                              {"物理九年级全一册", "人教版", "size-9999"}});
  const std::vector<std::string> names = {"物理八年级上册_人教版.pdf", "物理八年级下册_人教版.pdf",
                                          "物理九年级全一册_人教版.pdf"};
  const auto part = [&](int i) { return folder.Book(names[i] + ".part"); };

  ChildProcess first = folder.Start({"download", "1", "2", "3", "--jobs", "2"});
  ASSERT_TRUE(
      WaitFor([&] { return folder.SizeOf(part(0)) >= (2u << 20) && folder.SizeOf(part(1)) >= (2u << 20); }, 60s))
      << first.Err();
  first.Signal(SIGINT);
  ASSERT_EQ(first.Wait(10s), 130) << first.Out() << first.Err();
  EXPECT_TRUE(Has(first.Err(), "已中断：完成 0 本，跳过 0 本，失败 0 本，未完成 3 本")) << first.Err();
  const std::uintmax_t kept[] = {folder.SizeOf(part(0)), folder.SizeOf(part(1))};
  EXPECT_EQ(folder.Files(),
            (std::vector<std::string>{"LICENSE.txt", "README.txt", "assets", "assets/" + names[0] + ".part",
                                      "assets/" + names[0] + ".part.chengye-attributes", "assets/" + names[1] + ".part",
                                      "assets/" + names[1] + ".part.chengye-attributes", "books.xl", "ca.pem",
                                      "chengye-textbooks-cli.exe", "chengye-textbooks.exe"}));
  const std::size_t logStart = Transfers().size();

  ChildProcess second = folder.Start({"download", "1", "2", "3", "--jobs", "2"});
  ASSERT_EQ(second.Wait(60s), 0) << second.Out() << second.Err();
  EXPECT_TRUE(Has(second.Err(), "完成 3 本，跳过 0 本，失败 0 本")) << second.Err();
  const std::string big = Served("assets_document/big-20mb.pkg/pdf.pdf");
  EXPECT_TRUE(ReadFileBytes(folder.Book(names[0])) == big);
  EXPECT_TRUE(ReadFileBytes(folder.Book(names[1])) == big);
  EXPECT_TRUE(ReadFileBytes(folder.Book(names[2])) == Served("assets_document/size-9999.pkg/pdf.pdf"));
  EXPECT_EQ(folder.Files().size(), 13u)
      << "no partial file is left: three books, each with its address beside it, and the zip's five files";

  // Each book's rest, from exactly where its partial file ended, and never
  // the whole book again. The cut requests' lines may come late, when nginx
  // notices the cut.
  std::multiset<std::string> asked, expected;
  for (const auto size : kept)
    expected.insert("206 " + std::to_string(kBigBookSize - size) + " \"bytes=" + std::to_string(size) + "-\"");
  const std::vector<std::string> log = Transfers();
  for (std::size_t i = logStart; i < log.size(); ++i) {
    if (!Has(log[i], "/slow-20mb-1.pkg/") && !Has(log[i], "/slow-20mb-2.pkg/")) continue;
    const std::string transfer = log[i].substr(0, log[i].rfind(' '));
    if (transfer.starts_with("206 ")) asked.insert(transfer);
    EXPECT_FALSE(transfer.starts_with("200 " + std::to_string(kBigBookSize) + " ")) << transfer;
  }
  EXPECT_EQ(asked, expected);
}

// The catalogue comes compressed, decoded by the zlib of the program's
// libcurl; a refresh imports only what the service publishes anew, and
// keeps the version file beside books.xl.
TEST(Refresh, FetchesTheCatalogueCompressedAndOnlyWhenTheServiceHasANewOne) {
  const ProgramFolder folder(std::vector<FixtureBook>{{"数学七年级上册", "人教版"}});
  const std::string catalogue = "/zxx/ndrs/resources/tch_material/";
  const auto refresh = [&](const char* says) {
    const std::size_t from = Transfers().size();
    ChildProcess cli = folder.Start({"refresh"});
    EXPECT_EQ(cli.Wait(60s), 0) << cli.Err();
    EXPECT_TRUE(Has(cli.Err(), says)) << cli.Err();
    // Sent bytes by file name, from "<status> <bytes> "<Range>" <path>".
    std::map<std::string, std::uint64_t> sent;
    const std::vector<std::string> log = Transfers();
    for (std::size_t i = from; i < log.size(); ++i) {
      const std::string path = log[i].substr(log[i].rfind(' ') + 1);
      if (!Has(path, catalogue)) continue;
      const std::size_t bytes = log[i].find(' ') + 1;
      sent[path.substr(path.rfind('/') + 1)] += std::stoull(log[i].substr(bytes, log[i].find(' ', bytes) - bytes));
    }
    return sent;
  };

  const auto first = refresh("书目已更新：3000 本");
  ASSERT_EQ(first.size(), 4u);
  const fs::path served = Service().www / catalogue.substr(1);
  for (const char* part : {"part_100.json", "part_101.json", "part_102.json"})
    EXPECT_LT(first.at(part) * 5, fs::file_size(served / "parts" / part)) << part;
  EXPECT_EQ(folder.SizeOf(folder.Path() / "books.xl"), 1050000u);
  EXPECT_EQ(ReadFileBytes(folder.Path() / "books.xl.version"), ReadFileBytes(served / "version/data_version.json"));

  EXPECT_EQ(refresh("书目已是最新，共 3000 本").size(), 1u) << "only the version file";
  EXPECT_EQ(folder.Files(), (std::vector<std::string>{"LICENSE.txt", "README.txt", "books.xl", "books.xl.version",
                                                      "ca.pem", "chengye-textbooks-cli.exe", "chengye-textbooks.exe"}))
      << "no attributes of the saves' temporaries stay";
}

}  // namespace
