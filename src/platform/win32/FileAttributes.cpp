/*
 * Keeps named text values for a file in a small hidden companion file. Each operation reads and
 * parses the whole companion; a change alters the map in memory and writes everything back.
 * Nothing is cached between calls, and the companion is found from the file's path, so it does not
 * follow a file that is renamed.
 */
#include "platform/FileAttributes.h"

#include <windows.h>

#include <map>
#include <optional>

#include "platform/win32/AttributeFile.h"

namespace platform {
namespace {

using TAttributes = std::map<std::string, std::string, std::less<>>;

// One "name=value" line each, then this line: a file cut before it, by a
// crash in the middle of its writing, holds nothing.
constexpr std::string_view kEnd = "end\n";
// Far more than any address and validator take.
constexpr DWORD kLongestFile = 64 * 1024;

// Lets other handles read, write, rename or delete the companion while it is open here.
constexpr DWORD kAttributesShared = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Splits at the first equals sign, so "a=b=c" gives name "a" and value "b=c". Lines without one
// are skipped, and the first of two equal names wins.
TAttributes Parse(std::string_view text) {
  TAttributes attributes;
  if (!text.ends_with(kEnd)) return attributes;
  text.remove_suffix(kEnd.size());
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    const std::size_t equals = line.find('=');
    if (equals != std::string_view::npos) attributes.emplace(line.substr(0, equals), line.substr(equals + 1));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return attributes;
}

// None when there is no such file or it cannot be read.
std::optional<TAttributes> Read(const std::filesystem::path& file) {
  const HANDLE handle = CreateFileW(AttributeFileOf(file).c_str(), GENERIC_READ, kAttributesShared, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string text(kLongestFile, '\0');
  DWORD read = 0;
  const BOOL done = ReadFile(handle, text.data(), kLongestFile, &read, nullptr);
  CloseHandle(handle);
  if (!done) return std::nullopt;
  text.resize(read);
  return Parse(text);
}

bool Write(const std::filesystem::path& file, const TAttributes& attributes) {
  const std::filesystem::path place = AttributeFileOf(file);
  // An empty set is stored as no file at all, so a companion that is already gone counts as
  // success.
  if (attributes.empty()) return DeleteFileW(place.c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
  std::string text;
  for (const auto& [name, value] : attributes) text.append(name).append("=").append(value).append("\n");
  text += kEnd;
  // Windows refuses CREATE_ALWAYS on an existing hidden file unless the hidden attribute is given
  // again.
  const HANDLE handle = CreateFileW(place.c_str(), GENERIC_WRITE, kAttributesShared, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const BOOL done = WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  CloseHandle(handle);
  // A short write counts as failure too, since the end line would be missing.
  return done && written == text.size();
}

}  // namespace

// For book.pdf this is book.pdf.chengye-attributes in the same folder.
std::filesystem::path AttributeFileOf(const std::filesystem::path& file) {
  return file.parent_path() / (file.filename().wstring() + L".chengye-attributes");
}

TAttributeState AttributeState(const TFile& file, const char* name) {
  const std::optional<TAttributes> attributes = Read(file.Path());
  // A companion that cannot be read gives Absent, just like a missing name.
  return attributes && attributes->contains(name) ? TAttributeState::Present : TAttributeState::Absent;
}

std::string FileAttribute(const TFile& file, const char* name) { return FileAttribute(file.Path(), name); }

std::string FileAttribute(const std::filesystem::path& file, const char* name) {
  const std::optional<TAttributes> attributes = Read(file);
  // An empty result can mean no companion, no such name or an empty value; AttributeState
  // separates the last case.
  if (!attributes) return {};
  const auto found = attributes->find(name);
  return found == attributes->end() ? std::string() : found->second;
}

bool SetFileAttribute(const TFile& file, const char* name, std::string_view value) {
  // A line each: a value that holds a line's end would not read back.
  if (value.find('\n') != std::string_view::npos) return false;
  // Starts from what is stored, so the other names survive the rewrite.
  TAttributes attributes = Read(file.Path()).value_or(TAttributes());
  attributes.insert_or_assign(name, std::string(value));
  return Write(file.Path(), attributes);
}

void RemoveFileAttribute(const TFile& file, const char* name) { RemoveFileAttribute(file.Path(), name); }

void RemoveFileAttribute(const std::filesystem::path& file, const char* name) {
  std::optional<TAttributes> attributes = Read(file);
  // Rewrites only when the name was there; removing the last one makes Write delete the companion.
  if (attributes && attributes->erase(name) > 0) Write(file, *attributes);
}

}  // namespace platform
