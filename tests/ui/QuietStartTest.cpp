#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "ui/QuietStart.h"
#include "ui/RootStart.h"
#include "ui/ToolkitTexts.h"

namespace {

namespace fs = std::filesystem;

// The runtime folder a session without one gets, with TMPDIR pointing into
// a fresh folder where each case lays out what is already there.
class RuntimeFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    runtimeWasSet_ = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
    savedRuntime_ = qgetenv("XDG_RUNTIME_DIR");
    savedTemporary_ = qgetenv("TMPDIR");
    qputenv("TMPDIR", QByteArray::fromStdString(temporary_.path().string()));
    qunsetenv("XDG_RUNTIME_DIR");
  }
  void TearDown() override {
    if (runtimeWasSet_)
      qputenv("XDG_RUNTIME_DIR", savedRuntime_);
    else
      qunsetenv("XDG_RUNTIME_DIR");
    if (savedTemporary_.isEmpty())
      qunsetenv("TMPDIR");
    else
      qputenv("TMPDIR", savedTemporary_);
  }

  fs::path Usual() const { return temporary_ / ("runtime-" + std::to_string(::getuid())); }
  static fs::path Given() { return fs::path(qgetenv("XDG_RUNTIME_DIR").toStdString()); }
  static bool PrivateFolder(const fs::path& folder) {
    struct stat info {};
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
           (info.st_mode & 0777) == 0700;
  }

  TempDir temporary_;
  bool runtimeWasSet_ = false;
  QByteArray savedRuntime_;
  QByteArray savedTemporary_;
};

TEST_F(RuntimeFolder, MadePrivateUnderTheUsualName) {
  quiet_start::PrepareRuntimeFolder();
  EXPECT_EQ(Given(), Usual());
  EXPECT_TRUE(PrivateFolder(Usual()));
}

TEST_F(RuntimeFolder, AnOpenFolderOfOursIsClosed) {
  fs::create_directory(Usual());
  fs::permissions(Usual(), fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read);
  quiet_start::PrepareRuntimeFolder();
  EXPECT_EQ(Given(), Usual());
  EXPECT_TRUE(PrivateFolder(Usual()));
}

// The usual name taken by a link (or a file): a fresh folder beside it,
// and the link is left alone.
TEST_F(RuntimeFolder, ANameTakenByALinkGivesAFreshFolder) {
  fs::create_directory(temporary_ / "elsewhere");
  fs::create_directory_symlink(temporary_ / "elsewhere", Usual());
  quiet_start::PrepareRuntimeFolder();
  EXPECT_NE(Given(), Usual());
  EXPECT_EQ(Given().parent_path(), temporary_.path());
  EXPECT_TRUE(PrivateFolder(Given()));
  EXPECT_TRUE(fs::is_symlink(Usual()));
}

TEST_F(RuntimeFolder, ASessionsOwnFolderStays) {
  qputenv("XDG_RUNTIME_DIR", "/run/user/4242");
  quiet_start::PrepareRuntimeFolder();
  EXPECT_EQ(Given(), fs::path("/run/user/4242"));
  EXPECT_FALSE(fs::exists(Usual()));
}

// The toolkit's own texts, and the browser engine's page menu, in Chinese
// whatever the locale the program started in (these tests start under C).
TEST(ToolkitTexts, AreSimplifiedChineseWhateverTheLocale) {
  ASSERT_TRUE(toolkit_texts::UseSimplifiedChinese()) << "Debian's qt6-translations-l10n is not installed";
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "OK"), QString::fromUtf8("确定")) << "a message box's button";
  EXPECT_EQ(QCoreApplication::translate("QWidgetTextControl", "Select All"), QString::fromUtf8("全选"))
      << "a text box's context menu";
  EXPECT_EQ(QCoreApplication::translate("RenderViewContextMenuQt", "Back"), QString::fromUtf8("后退"))
      << "a page's context menu";
  // The browser engine takes its own texts' language from the default locale.
  EXPECT_EQ(QLocale().language(), QLocale::Chinese);
  EXPECT_EQ(QLocale().territory(), QLocale::China);
  // The other tests of this program run as they were.
  for (QTranslator* translator : QCoreApplication::instance()->findChildren<QTranslator*>()) {
    QCoreApplication::removeTranslator(translator);
    delete translator;
  }
  QLocale::setDefault(QLocale::system());
}

// The engine's log keeps to fatal errors; flags and a log level the user
// gave stay.
TEST(QuietStart, TheEnginesLogKeepsToFatalErrors) {
  struct Case {
    std::optional<std::string> given;
    std::string flags;
  };
  for (const Case& c : {Case{std::nullopt, "--log-level=3"}, Case{"", "--log-level=3"},
                        Case{"--disable-gpu", "--disable-gpu --log-level=3"},
                        Case{"--log-level=0 --enable-logging=stderr", "--log-level=0 --enable-logging=stderr"}})
    EXPECT_EQ(quiet_start::QuietEngineFlags(c.given), c.flags) << c.given.value_or("(not set)");
}

// The browser engine refuses root only while its sandbox is on; the
// sandbox goes off only by the user's own setting.
TEST(RootStart, RefusedOnlyForRootWithTheSandboxOn) {
  struct Case {
    const char* name;
    bool root;
    std::map<std::string, std::string> environment;
    bool refused;
  };
  const std::vector<Case> cases = {
      {"a user", false, {}, false},
      {"root", true, {}, true},
      {"root, sandbox off", true, {{"QTWEBENGINE_DISABLE_SANDBOX", "1"}}, false},
      {"root, sandbox variable empty", true, {{"QTWEBENGINE_DISABLE_SANDBOX", ""}}, false},
      {"root, engine flag", true, {{"QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandbox"}}, false},
      {"root, other engine flags", true, {{"QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu --no-sandboxes"}}, true},
  };
  for (const Case& c : cases) {
    const auto variable = [&](const char* name) -> std::optional<std::string> {
      const auto it = c.environment.find(name);
      if (it == c.environment.end()) return std::nullopt;
      return it->second;
    };
    EXPECT_EQ(root_start::SandboxRefusesRoot(c.root, variable), c.refused) << c.name;
  }
}

}  // namespace
