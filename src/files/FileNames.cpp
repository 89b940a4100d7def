#include "FileNames.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>

#include "FileError.h"

namespace {

constexpr std::size_t kNameMax = 255;
constexpr std::string_view kRandomPart = "XXXXXX";

// A UTF-8 continuation byte never starts a character.
bool StartsCharacter(unsigned char c) { return (c & 0xC0) != 0x80; }

bool IsRandomCharacter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// For "." + target + "." + six random characters, the target; empty for
// anything else.
std::string_view TargetOfTemporary(std::string_view name) {
  if (name.size() < 2 + kRandomPart.size() + 1 || name.front() != '.') return {};
  const std::string_view random = name.substr(name.size() - kRandomPart.size());
  for (const char c : random)
    if (!IsRandomCharacter(c)) return {};
  if (name[name.size() - kRandomPart.size() - 1] != '.') return {};
  return name.substr(1, name.size() - kRandomPart.size() - 2);
}

// Nobody holds it: the writer that made it is gone.
bool Abandoned(const std::filesystem::path& file) {
  platform::TFile open = platform::TFile::Open(file, platform::TOpen::Inspect);
  return open.IsOpen() && open.TryLock();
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
  name += FitWithin(target.filename().string(), std::string(".").append(kRandomPart), kNameMax - 1);
  name.resize(name.size() - kRandomPart.size());
  return platform::PathOfName(name);
}

}  // namespace

std::string FitFileName(std::string_view name, std::string_view suffix) { return FitWithin(name, suffix, kNameMax); }

platform::TFile OpenTemporaryFor(const std::filesystem::path& target) {
  const std::filesystem::path folder = target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
  platform::TFile file = platform::TFile::OpenUnique(folder, TemporaryPrefix(target));
  if (!file.IsOpen()) throw TFileError(TFileError::Action::Create, target, errno);
  return file;
}

int RemoveAbandonedTemporaries(const std::filesystem::path& folder, bool (*isOurs)(std::string_view targetName)) {
  int removed = 0;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    const std::string_view target = TargetOfTemporary(name);
    if (target.empty() || !isOurs(target)) continue;
    std::error_code typeError;
    if (!entry.is_regular_file(typeError) || !Abandoned(entry.path())) continue;
    if (platform::RemoveFile(entry.path())) ++removed;
  }
  return removed;
}
