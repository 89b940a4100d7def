#pragma once
// The file names of a catalogue's books, decided over the whole table so
// that two books never share one.
//
// A book whose title and edition give a name no other book's do keeps
// "<title>_<edition>.pdf", the name books have always had. Each book of a
// shared name gets the first characters of its id in brackets before
// ".pdf", "<title>_<edition>[1a2b3c4d].pdf": at least eight, and as many
// as tell the books of that name apart. Records with the same id are one
// book listed twice and share its file. The names follow from the table's
// contents alone, not from the order of its records, so they stay the same
// from one start to the next, in the window and in the companion; and a
// file's name alone says whose book it is.
//
// Names are compared as the file system compares them (files/NameRule.h):
// on Windows two books whose names differ only in case are a shared name,
// a name that would be a device's gets a leading "_", and a file on disk
// is a book's whatever the case of its name.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "BookTable.h"
#include "platform/Files.h"

class TBookNames {
 public:
  // Names records 1 to books.BookCount, for a file system of `rule`.
  explicit TBookNames(const TBookTable& books, platform::TNameRule rule = platform::SystemNameRule());

  // The records named, 1 to Count().
  int Count() const { return static_cast<int>(records_.size()); }
  // UTF-8, for the books' folder, within the file system's 255 bytes.
  // Throws std::out_of_range for a record it did not name.
  const std::string& NameOf(int record) const;
  // The book's id as the catalogue has it.
  const std::string& IdOf(int record) const;
  // The records whose file `name` is: none for a file that is no book's.
  const std::vector<int>& RecordsNamed(const std::string& name) const;
  // The names the book of `record` had in a catalogue where more, fewer or
  // other books shared its title and edition; its current name left out.
  std::vector<std::string> FormerNamesOf(int record) const;
  // The names a book of id `otherId` with the title and edition of
  // `record`'s would have beside a namesake, its id's first eight
  // characters in brackets first, then more of them, then the whole id.
  std::vector<std::string> NamesBesideNamesake(int record, std::string_view otherId) const;
  // Whether two names are one file's.
  bool SameFile(std::string_view a, std::string_view b) const;
  // What tells a name from others on this file system (FileNameKey).
  std::string Key(std::string_view name) const;

 private:
  struct TRecordName {
    std::string Stem;  // "<title>_<edition>" as it stands in a file name
    std::string Id;    // the id as it stands in a file name
    std::string BookId;
    std::string Name;
  };
  const TRecordName& Record(int record) const;
  // "<stem>[<mark>].pdf" within the name limit, mended for the system.
  std::string Marked(std::string_view stem, std::string_view mark) const;

  platform::TNameRule rule_;
  std::vector<TRecordName> records_;  // record r at r - 1
  std::unordered_map<std::string, std::vector<int>> byKey_;
};
