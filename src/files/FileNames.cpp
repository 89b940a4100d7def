#include "FileNames.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "FileAttributes.h"
#include "FileError.h"

namespace {

constexpr std::size_t kNameMax = 255;
// What tells the program's temporary files from other programs' (rsync and
// editors name theirs "." + name + "." + random characters too).
constexpr std::string_view kTemporaryMark = ".chengye-";
constexpr std::string_view kRandomPart = "XXXXXX";

// A UTF-8 continuation byte never starts a character.
bool StartsCharacter(unsigned char c) { return (c & 0xC0) != 0x80; }

bool IsRandomCharacter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// For "." + target + the mark + six random characters, the target; empty
// for anything else.
std::string_view TargetOfTemporary(std::string_view name) {
  const std::size_t tail = kTemporaryMark.size() + kRandomPart.size();
  if (name.size() < 2 + tail || name.front() != '.') return {};
  for (const char c : name.substr(name.size() - kRandomPart.size()))
    if (!IsRandomCharacter(c)) return {};
  if (name.substr(name.size() - tail, kTemporaryMark.size()) != kTemporaryMark) return {};
  return name.substr(1, name.size() - tail - 1);
}

// Removes `file` when it is one of the program's working files (where the
// file system keeps attributes, its name alone does not prove that) and no
// running writer holds it.
bool RemoveIfAbandoned(const std::filesystem::path& file) {
  platform::TFile open = platform::TFile::Open(file, platform::TOpen::Inspect);
  // Still locked when removed: nobody takes it up meanwhile.
  return open.IsOpen() && open.IsRegular() &&
         platform::AttributeState(open, WorkingFileAttribute) != platform::TAttributeState::Absent && open.TryLock() &&
         platform::RemoveFile(file);
}

// FNV-1a: the same name must give the same mark in every run and program.
std::uint32_t NameHash(std::string_view name) {
  std::uint32_t hash = 2166136261u;
  for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return hash;
}

std::string FitWithin(std::string_view name, std::string_view suffix, std::size_t room) {
  if (name.size() + suffix.size() <= room) return std::string(name) + std::string(suffix);
  char mark[10];
  std::snprintf(mark, sizeof mark, "~%08x", static_cast<unsigned>(NameHash(name)));
  std::size_t keep = room - suffix.size() - 9;
  while (keep > 0 && !StartsCharacter(static_cast<unsigned char>(name[keep]))) --keep;
  return std::string(name.substr(0, keep)) + mark + std::string(suffix);
}

// The name of a temporary file for `target` without its random part.
std::filesystem::path TemporaryPrefix(const std::filesystem::path& target) {
  // The leading dot takes one byte of the limit, the random part six more.
  std::string name = ".";
  name += FitWithin(target.filename().string(), std::string(kTemporaryMark) + std::string(kRandomPart), kNameMax - 1);
  name.resize(name.size() - kRandomPart.size());
  return platform::PathOfName(name);
}

}  // namespace

std::string FitFileName(std::string_view name, std::string_view suffix) { return FitWithin(name, suffix, kNameMax); }

TTemporaryFile OpenTemporaryFor(const std::filesystem::path& target) {
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  platform::TFile file = platform::TFile::OpenUnique(folder, TemporaryPrefix(target));
  if (!file.IsOpen()) throw TFileError(TFileError::Action::Create, target, errno);
  const bool marked = MarkWorkingFile(file);
  return {std::move(file), marked};
}

int RemoveAbandonedTemporaries(const std::filesystem::path& folder, bool (*isOurs)(std::string_view targetName)) {
  int removed = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    const std::string_view target = TargetOfTemporary(name);
    if (target.empty() || !isOurs(target)) continue;
    if (RemoveIfAbandoned(entry.path())) ++removed;
  }
  return removed;
}
