#include "BookFile.h"

#include <cerrno>

#include "PdfCheck.h"
#include "catalogue/Download.h"
#include "files/FileAttributes.h"
#include "files/FileError.h"

namespace download {
namespace {

// Renames `from` to `to`, never over a file there: false when `to` is
// taken. Throws TFileError for any other failure.
bool MoveToFreeName(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (platform::RenameNew(from, to)) return true;
  if (errno == EEXIST) return false;
  // A file system that cannot promise not to replace (NFS): the name was
  // free a moment ago, and is looked at once more.
  std::error_code ec;
  if (errno == EINVAL && !std::filesystem::exists(std::filesystem::symlink_status(to, ec)) &&
      platform::RenameOver(from, to))
    return true;
  throw TFileError(TFileError::Action::Create, to, errno);
}

}  // namespace

TBookFolder TBookFolder::Read(const TBookNames& names, const std::filesystem::path& folder) {
  return TBookFolder(names, folder, true);
}

TBookFolder TBookFolder::Asking(const TBookNames& names, const std::filesystem::path& folder) {
  return TBookFolder(names, folder, false);
}

TBookFolder::TBookFolder(const TBookNames& names, std::filesystem::path folder, bool read)
    : names_(names), folder_(std::move(folder)), read_(read) {
  if (!read_) return;
  // Links count where a file of the book's own name is looked for, as the
  // system opens through them; Find tells them apart for former names.
  platform::ForEachFileIn(
      folder_, [](const std::string&) { return true; },
      [this](const std::string& name) { present_.emplace(names_.Key(name), name); });
}

std::optional<std::filesystem::path> TBookFolder::Find(const std::string& name, bool viaLink) const {
  std::filesystem::path file = folder_ / platform::PathOfName(name);
  if (read_) {
    const auto it = present_.find(names_.Key(name));
    if (it == present_.end()) return std::nullopt;
    file = folder_ / platform::PathOfName(it->second);
    // The read told it a regular file, or a link to one.
    if (viaLink) return file;
  }
  std::error_code ec;
  const auto status = viaLink ? std::filesystem::status(file, ec) : std::filesystem::symlink_status(file, ec);
  if (!std::filesystem::is_regular_file(status)) return std::nullopt;
  return file;
}

std::optional<TBookFileVerdict> TBookFolder::LookAtOwnName(int record) const {
  const std::string& name = names_.NameOf(record);
  const auto own = Find(name, true);
  if (!own) return std::nullopt;
  TBookFileVerdict verdict;
  verdict.Book = folder_ / platform::PathOfName(name);
  const std::string origin = platform::FileAttribute(*own, OriginAttribute);
  const std::string_view other = BookIdOfAddress(origin);
  if (other.empty() || AddressOfBook(origin, names_.IdOf(record))) {
    verdict.State = TBookFileState::Here;
    return verdict;
  }
  verdict.State = TBookFileState::MovedAside;
  verdict.Found = *own;
  for (const std::string& aside : names_.NamesBesideNamesake(record, other))
    if (!names_.SameFile(aside, name) && !Find(aside, false))
      verdict.Aside.push_back(folder_ / platform::PathOfName(aside));
  return verdict;
}

bool TBookFolder::HasOwnFile(int record) const {
  const auto verdict = LookAtOwnName(record);
  return verdict && verdict->State == TBookFileState::Here;
}

TBookFileVerdict TBookFolder::Look(int record) const {
  if (auto own = LookAtOwnName(record)) return std::move(*own);
  TBookFileVerdict verdict;
  const std::string& id = names_.IdOf(record);
  verdict.Book = folder_ / platform::PathOfName(names_.NameOf(record));
  for (const std::string& former : names_.FormerNamesOf(record)) {
    const auto file = Find(former, false);
    if (!file || !AddressOfBook(platform::FileAttribute(*file, OriginAttribute), id) || !IsWholeBook(*file)) continue;
    verdict.State = TBookFileState::Adopted;
    verdict.Found = *file;
    return verdict;
  }
  return verdict;
}

TBookFileState SettleBookFile(const TBookFileVerdict& verdict) {
  switch (verdict.State) {
    case TBookFileState::Here:
    case TBookFileState::ToFetch: return verdict.State;
    case TBookFileState::Adopted:
      // Taken meanwhile: another download put the book there.
      return MoveToFreeName(verdict.Found, verdict.Book) ? TBookFileState::Adopted : TBookFileState::Here;
    case TBookFileState::MovedAside:
      for (const std::filesystem::path& aside : verdict.Aside)
        if (MoveToFreeName(verdict.Found, aside)) return TBookFileState::MovedAside;
      throw TFileError(TFileError::Action::Create, verdict.Aside.empty() ? verdict.Found : verdict.Aside.back(),
                       EEXIST);
  }
  return verdict.State;
}

TBookFileState SettleBookFile(const TBookNames& names, int record, const std::filesystem::path& folder) {
  return SettleBookFile(TBookFolder::Asking(names, folder).Look(record));
}

}  // namespace download
