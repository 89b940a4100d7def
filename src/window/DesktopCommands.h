#pragma once
// What the window hands to the desktop: a book to its PDF viewer, the books
// folder to the file manager, a book's address to the clipboard; and what
// it says when the desktop has no program for them.

#include <filesystem>

#include "WindowState.h"

class TDesktopCommands {
 public:
  explicit TDesktopCommands(TWindowState& state) : s_(state) {}

  // Hands a downloaded book to the viewer. Without one, a box says where
  // the book lies, and its folder opens instead.
  void OpenBook(const std::filesystem::path& book);
  void OpenFolder(const std::filesystem::path& folder);
  // The books folder in the file manager, with the book of `row` selected
  // when its file is there.
  void OpenBooksFolder(int row);
  void CopyAddress(int row);

 private:
  void BookOpenEnded(const std::filesystem::path& book, const TOpenOutcome& outcome);
  void FolderOpenEnded(const std::filesystem::path& folder, const TOpenOutcome& outcome);

  TWindowState& s_;
};
