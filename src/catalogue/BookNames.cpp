/*
 * Decides the file names of a catalogue once, in the constructor, and answers lookups from the
 * result. Records are grouped by the key of their plain name and then by id: a group with one id
 * keeps the plain name, a group with several gets marks grown from the ids until the names differ.
 * Lookups by record use the list of records, those by name the key map. Former and namesake names
 * are worked out on each call with the same building steps.
 */
#include "BookNames.h"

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
  // Stops at the first byte of character `count` + 1, so a multi-byte character is not cut; a
  // shorter text comes back whole.
  std::size_t end = 0;
  for (std::size_t seen = 0; end < text.size(); ++end) {
    if (StartsCharacter(text[end]) && seen++ == count) break;
  }
  return text.substr(0, end);
}

// For ids that only differ where a file name cannot show it ("a/b", "a:b"):
// the same id gives the same mark in every run.
std::string IdHash(std::string_view id) {
  // 32-bit FNV-1a over the raw id, not its file-name form, so ids that look alike in a name still
  // give different input.
  std::uint32_t hash = 2166136261u;
  for (const char c : id) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  // One tilde, eight hex digits and the closing zero make ten.
  char text[10];
  std::snprintf(text, sizeof text, "~%08x", static_cast<unsigned>(hash));
  return text;
}

}  // namespace

TBookNames::TBookNames(const TBookTable& books, platform::TNameRule rule) : rule_(rule) {
  // A negative count names nothing, and MaxBooks caps a large one.
  const int count = std::max(0, std::min<int>(books.BookCount, MaxBooks));
  records_.resize(static_cast<std::size_t>(count));
  // Records by the key of their plain name, and each name's books by id.
  std::map<std::string, std::map<std::string, std::vector<int>>> plain;
  for (int r = 1; r <= count; ++r) {
    const TBookInfo& book = books[r];
    TRecordName& record = records_[static_cast<std::size_t>(r - 1)];
    std::string name = BookFileName(book.Title.View(), book.Edition.View());
    record.Stem = name.substr(0, name.size() - kExtension.size());
    record.Id = FileNameText(book.Id.View());
    record.BookId = book.Id.View();
    plain[Key(MendedFileName(FitFileName(record.Stem, kExtension), rule_))][std::string(book.Id.View())].push_back(r);
  }

  std::set<std::string> taken;  // keys
  // Unshared names are reserved before any mark is chosen, so a marked name gives way to them
  // whatever the order of the keys.
  for (const auto& [key, ids] : plain)
    if (ids.size() == 1) taken.insert(key);
  for (const auto& [key, ids] : plain) {
    std::map<std::string, std::string> marked;  // raw id: its name
    if (ids.size() == 1) {
      const TRecordName& only = records_[static_cast<std::size_t>(ids.begin()->second.front() - 1)];
      marked[ids.begin()->first] = MendedFileName(FitFileName(only.Stem, kExtension), rule_);
    } else {
      std::size_t longest = 0;
      for (const auto& [id, rs] : ids) longest = std::max(longest, CharacterCount(records_[rs.front() - 1].Id));
      // The shortest prefix that tells the books apart from each other and
      // from every other name; failing that, the whole id and its hash.
      for (std::size_t length = kShortestIdPrefix;; ++length) {
        // With ids abcdefgh12 and abcdefgh13, lengths 8 and 9 give equal marks and 10 tells them
        // apart; were one of those names taken, 11 exceeds the longest id and brings in the hash.
        // Ids under eight characters get one try at 8, then the hash.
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
        for (const std::string& k : keys) apart = apart && !taken.contains(k);
        // The hashed round is the last whether or not it told the names apart, which bounds the
        // loop.
        if (apart || whole) break;
      }
      // Groups still to come must avoid these names too.
      for (const auto& [id, n] : marked) taken.insert(Key(n));
    }
    for (const auto& [id, rs] : ids)
      for (const int r : rs) {
        records_[static_cast<std::size_t>(r - 1)].Name = marked[id];
        byKey_[Key(marked[id])].push_back(r);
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

const std::vector<int>& TBookNames::RecordsNamed(const std::string& name) const {
  // Static, so that the reference returned for an unknown name stays valid.
  static const std::vector<int> none;
  const auto it = byKey_.find(Key(name));
  return it == byKey_.end() ? none : it->second;
}

std::vector<std::string> TBookNames::FormerNamesOf(int record) const {
  const TRecordName& book = Record(record);
  std::vector<std::string> names = {MendedFileName(FitFileName(book.Stem, kExtension), rule_)};
  const std::size_t length = CharacterCount(book.Id);
  // An id of 36 characters gives 29 marked names, for lengths 8 to 36, beside the plain one.
  for (std::size_t prefix = kShortestIdPrefix; prefix <= length; ++prefix)
    names.push_back(Marked(book.Stem, Prefix(book.Id, prefix)));
  std::erase_if(names, [&](const std::string& name) { return SameFile(name, book.Name); });
  return names;
}

std::vector<std::string> TBookNames::NamesBesideNamesake(int record, std::string_view otherId) const {
  const TRecordName& book = Record(record);
  const std::string shown = FileNameText(otherId);
  std::vector<std::string> names;
  const std::size_t length = CharacterCount(shown);
  // The upper bound is at least 8, so a short id still gets one round, with all of it as the mark.
  for (std::size_t prefix = kShortestIdPrefix; prefix <= std::max(length, kShortestIdPrefix); ++prefix)
    names.push_back(Marked(book.Stem, Prefix(shown, prefix)));
  names.push_back(Marked(book.Stem, shown + IdHash(otherId)));
  return names;
}
