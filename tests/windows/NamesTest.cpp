// Names as Windows keeps them apart, under wine: the program's case rule
// against the system's own comparison, books whose names differ only in
// case or would be a device's, and a file found whatever its name's case.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "catalogue/BookNames.h"
#include "download/BooksPresent.h"
#include "files/AtomicFile.h"
#include "files/NameRule.h"
#include "platform/Files.h"
#include "support/BooksFixture.h"
#include "support/TempDir.h"
#include "text/CaseMap.h"
#include "text/Cp936Tables.h"

namespace {

namespace fs = std::filesystem;

bool SystemSaysSame(char16_t a, char16_t b) {
  const wchar_t x = static_cast<wchar_t>(a), y = static_cast<wchar_t>(b);
  return CompareStringOrdinal(&x, 1, &y, 1, TRUE) == CSTR_EQUAL;
}

// Every character a book's name can hold (code page 936's, ASCII's) is
// one name with another exactly when the system's comparison ignoring case
// says so: the character and the system's upper case of it, and the
// character and the program's.
TEST(WindowsNames, TheCaseRuleIsTheSystemsForEveryCharacterOfTheCodePage) {
  std::vector<char16_t> characters;
  for (char16_t c = 0x20; c < 0x80; ++c) characters.push_back(c);
  for (const char16_t c : gbk::cp936::DoubleByte)
    if (c != 0) characters.push_back(c);
  int differ = 0;
  for (const char16_t c : characters) {
    wchar_t upper = static_cast<wchar_t>(c);
    LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, &upper, 1, &upper, 1, nullptr, nullptr, 0);
    const auto ours = static_cast<char16_t>(text_case::UpperCaseOf(c));
    const bool same = SystemSaysSame(c, ours) && (!SystemSaysSame(c, static_cast<char16_t>(upper)) ||
                                                  text_case::UpperCaseOf(static_cast<char16_t>(upper)) == ours);
    if (!same && ++differ <= 10) ADD_FAILURE() << "U+" << std::hex << static_cast<unsigned>(c);
  }
  EXPECT_EQ(differ, 0);
  EXPECT_GT(characters.size(), 20000u);
}

// The system's rule is Windows': letters of either case are one name, a
// device's stem is mended, and such books get names of their own, which
// land in the folder as plain files and are found whatever their case.
TEST(WindowsNames, BooksWhoseNamesWindowsWouldJoinLandApart) {
  ASSERT_EQ(platform::SystemNameRule(), platform::TNameRule::Windows);
  const auto table = BooksTable({{"English ABC", "人教版", "0f1e2d3c-a"},
                                 {"English abc", "人教版", "9a8b7c6d-b"},
                                 {"COM1.一年级", "人教版", "c1"},
                                 {"lpt2.二年级", "人教版", "c2"},
                                 {"NUL.", "人教版", "c3"}});
  const TBookNames names(*table);
  EXPECT_EQ(names.NameOf(1), "English ABC_人教版[0f1e2d3c].pdf");
  EXPECT_EQ(names.NameOf(2), "English abc_人教版[9a8b7c6d].pdf");
  EXPECT_EQ(names.NameOf(3), "_COM1.一年级_人教版.pdf");
  EXPECT_EQ(names.NameOf(4), "_lpt2.二年级_人教版.pdf");
  EXPECT_EQ(names.NameOf(5), "_NUL._人教版.pdf");

  TempDir dir;
  for (int r = 1; r <= 5; ++r) {
    // Never a device's name: the test's prefix keeps its devices.
    ASSERT_FALSE(NamesDevice(names.NameOf(r), platform::TNameRule::Windows)) << names.NameOf(r);
    const std::string onDisk = r == 2 ? "ENGLISH ABC_人教版[9A8B7C6D].PDF" : names.NameOf(r);
    TAtomicFile file(dir.path() / platform::PathOfName(onDisk));
    file.Write("%PDF-", 5);
    file.Commit();
  }
  std::vector<std::string> listed;
  platform::ForEachFileIn(
      dir.path(), [](const std::string&) { return true; }, [&](const std::string& name) { listed.push_back(name); });
  EXPECT_EQ(listed.size(), 5u) << "five plain files, none a device";
  EXPECT_EQ(download::BooksInFolder(names, dir.path()), (std::vector<int>{1, 2, 3, 4, 5}));
}

}  // namespace
