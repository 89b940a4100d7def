#include "DesktopCommands.h"

#include "WindowTexts.h"
#include "catalogue/BookNames.h"
#include "catalogue/Download.h"
#include "files/FileError.h"
#include "platform/Files.h"
#include "text/CodePage.h"

void TDesktopCommands::OpenBook(const std::filesystem::path& book) {
  // The viewer may tell its end after the window is gone (a book still
  // open when the user closes the program).
  s_.View.OpenDocument(book, [this, there = s_.StillThere(), book](const TOpenOutcome& outcome) {
    if (there()) s_.Guard([&] { BookOpenEnded(book, outcome); });
  });
}

void TDesktopCommands::BookOpenEnded(const std::filesystem::path& book, const TOpenOutcome& outcome) {
  switch (outcome.End) {
    case TOpenEnd::Opened: return;
    case TOpenEnd::Failed: throw TFileError(TFileError::Action::Open, book, outcome.Reason);
    case TOpenEnd::NoProgram:
      // The book's folder instead, where a file manager shows the book
      // beside the others, as the box says. Without a file manager the box
      // alone says where it lies: nothing more to tell.
      try {
        s_.View.OpenDocument(book.parent_path(), {});
      } catch (const TFileError&) {  // NOLINT(bugprone-empty-catch): the box below says where the book is
      }
      s_.View.ShowMessage(window_texts::NoPdfProgramText(book), TMessageIcon::Warning);
      return;
  }
}

void TDesktopCommands::OpenFolder(const std::filesystem::path& folder) {
  s_.View.OpenDocument(folder, [this, there = s_.StillThere(), folder](const TOpenOutcome& outcome) {
    if (there()) s_.Guard([&] { FolderOpenEnded(folder, outcome); });
  });
}

void TDesktopCommands::FolderOpenEnded(const std::filesystem::path& folder, const TOpenOutcome& outcome) {
  switch (outcome.End) {
    case TOpenEnd::Opened: return;
    case TOpenEnd::Failed: throw TFileError(TFileError::Action::Open, folder, outcome.Reason);
    case TOpenEnd::NoProgram:
      s_.View.ShowMessage(window_texts::NoFolderProgramText(folder), TMessageIcon::Warning);
      return;
  }
}

void TDesktopCommands::OpenBooksFolder(int row) {
  const std::filesystem::path& folder = s_.Settings.Places.BooksFolder;
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (const auto record = s_.RecordOfRow(row)) {
    const std::filesystem::path book = folder / platform::PathOfName(TBookNames(*s_.Books).NameOf(*record));
    if (std::filesystem::is_regular_file(book, ec) && s_.View.ShowInFileManager(book)) return;
  }
  OpenFolder(folder);
}

void TDesktopCommands::CopyAddress(int row) {
  const auto record = s_.RecordOfRow(row);
  if (!record) return;
  s_.View.CopyText(gbk::ToUtf8(PdfUrl(s_.Settings.ResourceHost, (*s_.Books)[*record].Id.View())));
  s_.SetPanel(2, "已复制下载地址");
}
