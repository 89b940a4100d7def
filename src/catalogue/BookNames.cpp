#include "BookNames.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <stdexcept>

#include "Download.h"
#include "files/FileNames.h"
#include "files/NameRule.h"

namespace {

constexpr std::size_t kShortestIdPrefix = 8;
constexpr std::string_view kExtension = ".pdf";

// A UTF-8 continuation byte never starts a character.
bool StartsCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

std::size_t CharacterCount(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) count += StartsCharacter(c) ? 1 : 0;
  return count;
}

// The first `count` characters of `text`.
std::string_view Prefix(std::string_view text, std::size_t count) {
  std::size_t end = 0;
  for (std::size_t seen = 0; end < text.size(); ++end) {
    if (StartsCharacter(text[end]) && seen++ == count) break;
  }
  return text.substr(0, end);
}

// For ids that only differ where a file name cannot show it ("a/b", "a:b"):
// the same id gives the same mark in every run.
std::string IdHash(std::string_view id) {
  std::uint32_t hash = 2166136261u;
  for (const char c : id) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  char text[10];
  std::snprintf(text, sizeof text, "~%08x", static_cast<unsigned>(hash));
  return text;
}

}  // namespace

TBookNames::TBookNames(const TBookTable& books, platform::TNameRule rule) : rule_(rule) {
  const int count = std::max(0, std::min<int>(books.BookCount, books.Records()));
  records_.resize(static_cast<std::size_t>(count));
  byPlainKey_.reserve(static_cast<std::size_t>(count));
  byIdPrefix_.reserve(static_cast<std::size_t>(count));
  // Every book its plain name first; a name more than one book has is
  // decided below.
  for (int r = 1; r <= count; ++r) {
    const TBookInfo& book = books[r];
    TRecordName& record = records_[static_cast<std::size_t>(r - 1)];
    std::string name = BookFileName(book.Title.View(), book.Edition.View());
    name.resize(name.size() - kExtension.size());
    record.Stem = std::move(name);
    record.Id = FileNameText(book.Id.View());
    record.BookId = book.Id.View();
    record.Name = MendedFileName(FitFileName(record.Stem, kExtension), rule_);
    TPlainName& plain = byPlainKey_[Key(record.Name)];
    if (!plain.Records.empty() && records_[static_cast<std::size_t>(plain.Records.front() - 1)].BookId != record.BookId)
      plain.Shared = true;
    plain.Records.push_back(r);
    if (CharacterCount(record.Id) >= kShortestIdPrefix)
      byIdPrefix_.emplace_back(Key(Prefix(record.Id, kShortestIdPrefix)), r);
  }
  std::sort(byIdPrefix_.begin(), byIdPrefix_.end());

  // The shared names in the order of their keys, so that the names follow
  // from the table's contents alone.
  std::vector<const std::pair<const std::string, TPlainName>*> shared;
  for (const auto& entry : byPlainKey_)
    if (entry.second.Shared) shared.push_back(&entry);
  std::sort(shared.begin(), shared.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
  // A name is taken by a book alone under its plain name, or once given.
  const auto taken = [this](const std::string& key) {
    if (byMarkedKey_.contains(key)) return true;
    const auto plain = byPlainKey_.find(key);
    return plain != byPlainKey_.end() && !plain->second.Shared;
  };
  for (const auto* entry : shared) {
    std::map<std::string, std::vector<int>> ids;  // raw id: its records
    for (const int r : entry->second.Records) ids[records_[static_cast<std::size_t>(r - 1)].BookId].push_back(r);
    std::size_t longest = 0;
    for (const auto& [id, rs] : ids) longest = std::max(longest, CharacterCount(records_[rs.front() - 1].Id));
    // The shortest prefix that tells the books apart from each other and
    // from every other name; failing that, the whole id and its hash.
    std::map<std::string, std::string> marked;  // raw id: its name
    for (std::size_t length = kShortestIdPrefix;; ++length) {
      const bool whole = length > std::max(longest, kShortestIdPrefix);
      std::set<std::string> keys;
      marked.clear();
      for (const auto& [id, rs] : ids) {
        const std::string_view shown = records_[rs.front() - 1].Id;
        std::string mark = whole ? std::string(shown) + IdHash(id) : std::string(Prefix(shown, length));
        marked[id] = Marked(records_[rs.front() - 1].Stem, mark);
        keys.insert(Key(marked[id]));
      }
      bool apart = keys.size() == ids.size();
      for (const std::string& k : keys) apart = apart && !taken(k);
      if (apart || whole) break;
    }
    for (const auto& [id, rs] : ids)
      for (const int r : rs) {
        records_[static_cast<std::size_t>(r - 1)].Name = marked[id];
        byMarkedKey_[Key(marked[id])].push_back(r);
      }
  }
}

std::string TBookNames::Marked(std::string_view stem, std::string_view mark) const {
  return MendedFileName(FitFileName(stem, "[" + std::string(mark) + "]" + std::string(kExtension)), rule_);
}

std::string TBookNames::Key(std::string_view name) const { return FileNameKey(name, rule_); }

bool TBookNames::SameFile(std::string_view a, std::string_view b) const { return Key(a) == Key(b); }

const TBookNames::TRecordName& TBookNames::Record(int record) const {
  if (record < 1 || static_cast<std::size_t>(record) > records_.size())
    throw std::out_of_range("书目中没有编号为 " + std::to_string(record) + " 的书");
  return records_[static_cast<std::size_t>(record - 1)];
}

const std::string& TBookNames::NameOf(int record) const { return Record(record).Name; }

const std::string& TBookNames::IdOf(int record) const { return Record(record).BookId; }

std::vector<int> TBookNames::RecordsNamed(const std::string& name) const {
  const std::string key = Key(name);
  std::vector<int> records;
  if (const auto marked = byMarkedKey_.find(key); marked != byMarkedKey_.end()) records = marked->second;
  if (const auto plain = byPlainKey_.find(key); plain != byPlainKey_.end() && !plain->second.Shared)
    records.insert(records.end(), plain->second.Records.begin(), plain->second.Records.end());
  return records;
}

std::vector<std::string> TBookNames::FormerNamesOf(int record) const {
  const TRecordName& book = Record(record);
  std::vector<std::string> names = {MendedFileName(FitFileName(book.Stem, kExtension), rule_)};
  const std::size_t length = CharacterCount(book.Id);
  for (std::size_t prefix = kShortestIdPrefix; prefix <= length; ++prefix)
    names.push_back(Marked(book.Stem, Prefix(book.Id, prefix)));
  std::erase_if(names, [&](const std::string& name) { return SameFile(name, book.Name); });
  return names;
}

std::vector<int> TBookNames::MayHaveBeenNamed(std::string_view name) const {
  std::vector<int> records;
  const std::string key = Key(name);
  if (const auto it = byPlainKey_.find(key); it != byPlainKey_.end()) records = it->second.Records;
  // "<stem>[<mark>].pdf": the mark starts after one of the brackets, and a
  // title may hold brackets of its own.
  static const std::string tail = "]" + std::string(kExtension);
  const std::string close = Key(tail);
  if (!key.ends_with(close)) return records;
  const std::string_view marked = std::string_view(key).substr(0, key.size() - close.size());
  for (std::size_t open = marked.find('['); open != std::string_view::npos; open = marked.find('[', open + 1)) {
    const std::string_view mark = marked.substr(open + 1);
    if (CharacterCount(mark) < kShortestIdPrefix) break;
    const std::string prefix(Prefix(mark, kShortestIdPrefix));
    const auto first = std::lower_bound(byIdPrefix_.begin(), byIdPrefix_.end(), std::pair<std::string, int>(prefix, 0));
    for (auto it = first; it != byIdPrefix_.end() && it->first == prefix; ++it) records.push_back(it->second);
  }
  return records;
}

std::vector<std::string> TBookNames::NamesBesideNamesake(int record, std::string_view otherId) const {
  const TRecordName& book = Record(record);
  const std::string shown = FileNameText(otherId);
  std::vector<std::string> names;
  const std::size_t length = CharacterCount(shown);
  for (std::size_t prefix = kShortestIdPrefix; prefix <= std::max(length, kShortestIdPrefix); ++prefix)
    names.push_back(Marked(book.Stem, Prefix(shown, prefix)));
  names.push_back(Marked(book.Stem, shown + IdHash(otherId)));
  return names;
}
