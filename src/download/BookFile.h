#pragma once
// Whose book a file in the books folder is, decided the same way for the
// window's marks, its 打开, the batch's plan and the companion.
//
// A file under a book's own name is the book's, unless it records having
// come from another book's address (the id in the address decides, not its
// host or folders, so a moved service or the alternate address changes
// nothing): such a file is moved out of the way, to the name that other
// book would have beside a namesake, and the book is downloaded. A file
// without a recorded origin is the book's by its name alone, so a user's own
// copies keep working.
//
// A book's name can change (a refresh brings a second book of its title
// and edition): its file under a name it had before becomes the book's when
// it records the book's address and is whole, as a download checks it
// (PdfCheck.h); it is then renamed. Nothing is ever deleted or overwritten.

#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "catalogue/BookNames.h"

namespace download {

enum class TBookFileState {
  Here,        // its own file, under its own name
  ToFetch,     // nothing in the folder is the book: it is to be downloaded
  Adopted,     // its file under a former name has been given its own
  MovedAside,  // another book's file stood under its name and has been moved to that book's: it is to be downloaded
};

// Whether the book can be opened without a download.
inline bool BookIsThere(TBookFileState state) {
  return state == TBookFileState::Here || state == TBookFileState::Adopted;
}

// What a look at the folder found for one book: the state it will be in
// once settled (SettleBookFile), and the renames that takes.
struct TBookFileVerdict {
  TBookFileState State = TBookFileState::ToFetch;
  std::filesystem::path Book;   // the book's own file
  std::filesystem::path Found;  // Adopted: the file under a former name; MovedAside: the other book's file
  // MovedAside: the names that other book would have, the first free one
  // first.
  std::vector<std::filesystem::path> Aside;
};

// The books folder as the books `names` names see it.
class TBookFolder {
 public:
  // From one read of `folder`: for many books at once.
  static TBookFolder Read(const TBookNames& names, const std::filesystem::path& folder);
  // Asking the file system for each name it needs: for one book.
  static TBookFolder Asking(const TBookNames& names, const std::filesystem::path& folder);

  // What the folder holds for `record`'s book, changing nothing.
  TBookFileVerdict Look(int record) const;
  // Whether Look says Here without looking further than the book's own
  // name: for the marks of a whole list.
  bool HasOwnFile(int record) const;

 private:
  TBookFolder(const TBookNames& names, std::filesystem::path folder, bool read);
  // The file named `name` (any case where the system ignores it): a
  // regular file, or with `viaLink` a link to one.
  std::optional<std::filesystem::path> Find(const std::string& name, bool viaLink) const;
  // Look's verdict when a file stands under the book's own name.
  std::optional<TBookFileVerdict> LookAtOwnName(int record) const;

  const TBookNames& names_;
  std::filesystem::path folder_;
  bool read_;
  std::unordered_map<std::string, std::string> present_;  // by key, the name on disk
};

// Carries out `verdict`: the book's former file renamed to its name, or the
// other book's file out of its way, never over a file. Returns the book's
// state now. Throws TFileError when a file cannot be renamed.
TBookFileState SettleBookFile(const TBookFileVerdict& verdict);

// The book's file state for an 打开 of `record`: looked at and settled in
// one call (the folder is asked only about this book's names).
TBookFileState SettleBookFile(const TBookNames& names, int record, const std::filesystem::path& folder);

}  // namespace download
