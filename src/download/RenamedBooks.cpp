#include "RenamedBooks.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "BookFile.h"
#include "PdfCheck.h"
#include "catalogue/Download.h"
#include "files/FileAttributes.h"

namespace download {
namespace {

// A book's file to go to the book's new name.
struct TMove {
  int Record;
  TBookFileVerdict Verdict;
};

// The first record of each book, by id.
std::unordered_map<std::string_view, int> FirstRecords(const TBookNames& names) {
  std::unordered_map<std::string_view, int> first;
  first.reserve(static_cast<std::size_t>(names.Count()));
  for (int r = 1; r <= names.Count(); ++r) first.try_emplace(names.IdOf(r), r);
  return first;
}

// Whether `file`, found under `oldName`, is the book of `id` for certain.
bool SurelyTheBooks(const std::filesystem::path& file, const std::string& id, const std::string& oldName,
                    const TBookNames& after) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(std::filesystem::symlink_status(file, ec))) return false;
  const platform::TFile open = platform::TFile::Open(file, platform::TOpen::Inspect);
  if (!open.IsOpen()) return false;
  switch (platform::AttributeState(open, OriginAttribute)) {
    case platform::TAttributeState::Present:
      if (!AddressOfBook(platform::FileAttribute(open, OriginAttribute), id)) return false;
      break;
    case platform::TAttributeState::Absent: return false;
    case platform::TAttributeState::Unsupported:
      if (!after.RecordsNamed(oldName).empty()) return false;
      break;
  }
  return IsWholeBook(file);
}

std::string NameKey(const std::filesystem::path& file, const TBookNames& names) {
  const std::u8string name = file.filename().u8string();
  return names.Key({reinterpret_cast<const char*>(name.data()), name.size()});
}

// A waiting move whose file holds the name another waiting move needs goes
// to a name of its book's beside a namesake first, which a look at the
// folder takes for the book's should anything stop it there. False when
// no move waits on another.
bool StepAside(std::vector<TMove>& moves, const TBookNames& after, std::vector<std::string>& problems) {
  for (const TMove& blocked : moves)
    for (TMove& holder : moves) {
      if (&holder == &blocked || NameKey(holder.Verdict.Found, after) != NameKey(blocked.Verdict.Book, after)) continue;
      const std::filesystem::path folder = holder.Verdict.Found.parent_path();
      for (const std::string& aside : after.NamesBesideNamesake(holder.Record, after.IdOf(holder.Record))) {
        TBookFileVerdict step = holder.Verdict;
        step.Book = folder / platform::PathOfName(aside);
        try {
          if (SettleBookFile(step) != TBookFileState::Adopted) continue;
        } catch (const std::exception& error) {
          problems.emplace_back(error.what());
          return false;
        }
        holder.Verdict.Found = step.Book;
        return true;
      }
      return false;
    }
  return false;
}

}  // namespace

TRenamedFiles RenameForNewCatalogue(const TBookNames& before, const TBookNames& after,
                                    const std::filesystem::path& folder) {
  std::unordered_map<std::string, std::string> present;  // by key, the name on disk
  platform::ForEachFileIn(
      folder, [](const std::string&) { return true; },
      [&](const std::string& name) { present.emplace(after.Key(name), name); });
  if (present.empty()) return {};

  std::vector<TMove> moves;
  const auto old = FirstRecords(before);
  for (const auto& [id, record] : FirstRecords(after)) {
    const auto was = old.find(id);
    if (was == old.end()) continue;
    const std::string& oldName = before.NameOf(was->second);
    const std::string& newName = after.NameOf(record);
    if (after.SameFile(oldName, newName)) continue;
    const auto there = present.find(after.Key(oldName));
    if (there == present.end()) continue;
    const std::filesystem::path file = folder / platform::PathOfName(there->second);
    if (!SurelyTheBooks(file, after.IdOf(record), oldName, after)) continue;
    moves.push_back({record, {TBookFileState::Adopted, folder / platform::PathOfName(newName), file, {}}});
  }

  // A book may take the old name of another that moves on itself: what
  // could not move for a name still taken tries again once others moved.
  // Books that take each other's names (two that swapped titles) wait on
  // each other for good: one of their files steps aside first.
  TRenamedFiles renamed;
  for (bool moved = true; moved && !moves.empty();) {
    moved = false;
    std::vector<TMove> waiting;
    for (TMove& move : moves) {
      try {
        if (SettleBookFile(move.Verdict) == TBookFileState::Adopted) {
          renamed.Records.push_back(move.Record);
          moved = true;
        } else {
          waiting.push_back(std::move(move));
        }
      } catch (const std::exception& error) {
        renamed.Problems.emplace_back(error.what());
      }
    }
    moves = std::move(waiting);
    if (!moved) moved = StepAside(moves, after, renamed.Problems);
  }
  std::sort(renamed.Records.begin(), renamed.Records.end());
  return renamed;
}

}  // namespace download
