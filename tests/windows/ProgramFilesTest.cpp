// The programs as Explorer shows them: each with its version resource
// (product, version, a description) and its icon up to 256 pixels, and
// without the debug sections of the libraries they carry. Run on the
// sample zip's unpacked programs (PROGRAM_FOLDER).

#include <windows.h>
//
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path ProgramFolder() {
  const wchar_t* folder = _wgetenv(L"PROGRAM_FOLDER");
  return folder ? fs::path(folder) : fs::path();
}

std::wstring VersionString(const std::vector<char>& info, const wchar_t* name) {
  void* value = nullptr;
  UINT length = 0;
  const std::wstring query = std::wstring(L"\\StringFileInfo\\080404b0\\") + name;
  if (!VerQueryValueW(info.data(), query.c_str(), &value, &length) || length == 0) return {};
  return std::wstring(static_cast<const wchar_t*>(value), length - 1);
}

struct ProgramCase {
  const char* name;
  const wchar_t* file;
  const wchar_t* description;
};

void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.name; }

class ProgramFiles : public ::testing::TestWithParam<ProgramCase> {
 protected:
  fs::path Program() const { return ProgramFolder() / GetParam().file; }
};

TEST_P(ProgramFiles, CarryTheirVersion) {
  const fs::path program = Program();
  ASSERT_TRUE(fs::exists(program)) << program;
  DWORD handle = 0;
  const DWORD size = GetFileVersionInfoSizeW(program.c_str(), &handle);
  ASSERT_GT(size, 0u) << "no version resource";
  std::vector<char> info(size);
  ASSERT_TRUE(GetFileVersionInfoW(program.c_str(), 0, size, info.data()));
  EXPECT_EQ(VersionString(info, L"ProductName"), L"澄页电子教科书下载");
  EXPECT_EQ(VersionString(info, L"FileDescription"), GetParam().description);
  EXPECT_EQ(VersionString(info, L"OriginalFilename"), GetParam().file);
  const std::wstring version(PROGRAM_VERSION, PROGRAM_VERSION + std::char_traits<char>::length(PROGRAM_VERSION));
  EXPECT_EQ(VersionString(info, L"FileVersion"), version);
  EXPECT_EQ(VersionString(info, L"ProductVersion"), version);
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(HIWORD(fixed->dwFileVersionMS), PROGRAM_VERSION_MAJOR);
  EXPECT_EQ(LOWORD(fixed->dwFileVersionMS), PROGRAM_VERSION_MINOR);
}

// The icon group Explorer picks from: 256 pixels (written as 0) down to 16.
TEST_P(ProgramFiles, CarryTheIconUpTo256Pixels) {
  const HMODULE module = LoadLibraryExW(Program().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  ASSERT_NE(module, nullptr);
  const HRSRC found = FindResourceW(module, MAKEINTRESOURCEW(1), RT_GROUP_ICON);
  ASSERT_NE(found, nullptr) << "no icon";
  const auto* group = static_cast<const BYTE*>(LockResource(LoadResource(module, found)));
  ASSERT_NE(group, nullptr);
  // GRPICONDIR: reserved, type, count; then 14 bytes an entry, width first.
  const WORD count = *reinterpret_cast<const WORD*>(group + 4);
  std::vector<int> widths;
  for (WORD i = 0; i < count; ++i) widths.push_back(group[6 + 14 * i] == 0 ? 256 : group[6 + 14 * i]);
  EXPECT_EQ(widths, (std::vector<int>{256, 128, 64, 48, 32, 16}));
  // The system draws the large one from it.
  const HANDLE large = LoadImageW(module, MAKEINTRESOURCEW(1), IMAGE_ICON, 256, 256, 0);
  EXPECT_NE(large, nullptr);
  if (large) DestroyIcon(static_cast<HICON>(large));
  FreeLibrary(module);
}

// The section table of the executable: names of eight bytes; a longer one
// (".debug_info") is "/offset" into a string table that only symbols and
// debug information need.
TEST_P(ProgramFiles, CarryNoDebugSections) {
  std::ifstream in(Program(), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(bytes.size(), 0x40u);
  const auto at = [&](std::size_t offset, std::size_t size) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < size; ++i)
      value |= std::uint32_t(static_cast<unsigned char>(bytes[offset + i])) << 8 * i;
    return value;
  };
  const std::size_t header = at(0x3c, 4);
  ASSERT_EQ(bytes.compare(header, 4, std::string("PE\0\0", 4)), 0);
  const std::size_t sections = at(header + 6, 2);
  const std::size_t optional = at(header + 20, 2);
  EXPECT_EQ(at(header + 12, 4), 0u) << "a symbol table is left";
  std::vector<std::string> names;
  for (std::size_t i = 0; i < sections; ++i) {
    std::string name = bytes.substr(header + 24 + optional + 40 * i, 8);
    name = name.substr(0, name.find('\0'));
    names.push_back(name);
    EXPECT_FALSE(name.starts_with("/") || name.starts_with(".debug")) << name;
  }
  EXPECT_NE(std::find(names.begin(), names.end(), ".rsrc"), names.end());
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramFiles,
                         ::testing::Values(ProgramCase{"Window", L"chengye-textbooks.exe", L"澄页电子教科书下载"},
                                           ProgramCase{"Companion", L"chengye-textbooks-cli.exe",
                                                       L"澄页电子教科书下载（命令行）"}),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
