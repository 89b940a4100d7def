// The companion started with nothing to do: alone on a console window that
// closes with it (a double click in Explorer), it shows its help and keeps
// the window until a key is pressed; from a prompt, it says what is missing
// and ends at once.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "cli/Cli.h"

namespace {

struct ConsoleWindowCase {
  const char* name;
  std::vector<std::string> args;
  bool consoleOfItsOwn;
  int status;
  bool waits;
  const char* out;  // a part of standard output
  const char* err;  // a part of standard error, or "" for none
};

void PrintTo(const ConsoleWindowCase& c, std::ostream* os) { *os << c.name; }

class ConsoleWindow : public ::testing::TestWithParam<ConsoleWindowCase> {};

TEST_P(ConsoleWindow, HelpWaitsForAKeyOnlyInAWindowOfItsOwn) {
  const ConsoleWindowCase& c = GetParam();
  std::vector<const char*> argv = {"chengye-textbooks-cli.exe"};
  for (const std::string& a : c.args) argv.push_back(a.c_str());
  argv.push_back(nullptr);
  cli::TCliContext context;
  context.ConsoleOfItsOwn = c.consoleOfItsOwn;
  std::ostringstream out, err;
  int waits = 0;
  std::string shownBeforeTheWait;
  context.WaitForKeyPress = [&] {
    ++waits;
    shownBeforeTheWait = out.str();
  };
  EXPECT_EQ(cli::RunCli(static_cast<int>(argv.size()) - 1, argv.data(), context, out, err), c.status) << err.str();
  EXPECT_EQ(waits, c.waits ? 1 : 0);
  EXPECT_NE(out.str().find(c.out), std::string::npos) << out.str();
  if (*c.err == '\0')
    EXPECT_EQ(err.str(), "");
  else
    EXPECT_NE(err.str().find(c.err), std::string::npos) << err.str();
  if (c.waits) {
    // The help and the prompt are on the screen while it waits.
    EXPECT_NE(shownBeforeTheWait.find("用法"), std::string::npos) << shownBeforeTheWait;
    EXPECT_NE(shownBeforeTheWait.find("按任意键关闭此窗口"), std::string::npos) << shownBeforeTheWait;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleWindow,
    ::testing::Values(ConsoleWindowCase{"DoubleClickedShowsTheHelpAndWaits", {}, true, 0, true, "download", ""},
                      ConsoleWindowCase{"FromAPromptSaysWhatIsMissing", {}, false, 2, false, "", "缺少命令"},
                      ConsoleWindowCase{"AskedForHelpInItsOwnWindowEndsAtOnce", {"--help"}, true, 0, false, "用法", ""},
                      ConsoleWindowCase{
                          "BadArgumentsInItsOwnWindowEndAtOnce", {"fetch"}, true, 2, false, "", "未知的命令"}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
