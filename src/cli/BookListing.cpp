#include "BookListing.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <utility>

#include "TerminalText.h"
#include "catalogue/BookNames.h"
#include "download/BookFile.h"
#include "text/CodePage.h"

namespace cli {
namespace {

struct TListedBook {
  int Index;
  std::string Id, Title, Edition;  // UTF-8
  std::filesystem::path File;
  bool Downloaded;
};

// A JSON string is UTF-8: a folder named in another encoding shows with
// U+FFFD where its bytes do not fit.
std::string JsonString(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : WellFormedUtf8(text)) {
    switch (c) {
      case '"': quoted += "\\\""; break;
      case '\\': quoted += "\\\\"; break;
      case '\n': quoted += "\\n"; break;
      case '\t': quoted += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
          quoted += escaped;
        } else {
          quoted += c;
        }
    }
  }
  return quoted + "\"";
}

void PrintJson(const std::vector<TListedBook>& listed, std::ostream& out) {
  out << "[";
  for (std::size_t i = 0; i < listed.size(); ++i) {
    const TListedBook& b = listed[i];
    out << (i ? ",\n " : "\n ") << "{\"index\": " << b.Index << ", \"id\": " << JsonString(b.Id)
        << ", \"title\": " << JsonString(b.Title) << ", \"edition\": " << JsonString(b.Edition)
        << ", \"file\": " << JsonString(b.File.string()) << ", \"downloaded\": " << (b.Downloaded ? "true" : "false")
        << "}";
  }
  out << (listed.empty() ? "]\n" : "\n]\n");
}

// Columns as wide as what they show, up to a width that leaves room on a
// terminal line; a longer title or edition pushes only the rest of its own
// line.
constexpr int kWidestTitle = 40;
constexpr int kWidestEdition = 12;

// The rows alone go to `out`, so that a script can count them; the count
// is for the reader, on `notes`.
void PrintLines(const std::vector<TListedBook>& listed, std::ostream& out, std::ostream& notes) {
  std::vector<std::pair<std::string, std::string>> shown;  // title, edition
  shown.reserve(listed.size());
  int titleWidth = 0, editionWidth = 0;
  for (const TListedBook& b : listed) {
    const auto& [title, edition] = shown.emplace_back(VisibleText(b.Title), VisibleText(b.Edition));
    titleWidth = std::max(titleWidth, std::min(DisplayWidth(title), kWidestTitle));
    editionWidth = std::max(editionWidth, std::min(DisplayWidth(edition), kWidestEdition));
  }
  for (std::size_t i = 0; i < listed.size(); ++i) {
    char index[16];
    std::snprintf(index, sizeof index, "%5d  ", listed[i].Index);
    std::string line =
        index + PadToWidth(shown[i].first, titleWidth) + "  " + PadToWidth(shown[i].second, editionWidth);
    line += listed[i].Downloaded ? "  已下载" : "";
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out << line << '\n';
  }
  out.flush();  // the rows before their count, where both share a terminal
  notes << "共 " << listed.size() << " 本" << std::endl;
}

}  // namespace

void ListBooks(const TBookTable& books, const std::vector<int>& chosen, const TDataPlaces& places, bool json,
               std::ostream& out, std::ostream& notes) {
  std::vector<TListedBook> listed;
  listed.reserve(chosen.size());
  const TBookNames names(books);
  const download::TBookFolder folder = download::TBookFolder::Read(names, places.BooksFolder);
  for (const int n : chosen) {
    const TBookInfo& book = books[n];
    // As an open would: a file under a name the book had before takes its
    // name now, another book's file under its name moves out of the way.
    const download::TBookFileVerdict verdict = folder.Look(n);
    const bool downloaded = download::BookIsThere(download::SettleBookFile(verdict));
    listed.push_back({n, gbk::ToUtf8(book.Id.View()), gbk::ToUtf8(book.Title.View()), gbk::ToUtf8(book.Edition.View()),
                      verdict.Book, downloaded});
  }
  if (json)
    PrintJson(listed, out);
  else
    PrintLines(listed, out, notes);
  // Written now, while the caller can still tell whether anyone read it.
  out.flush();
}

}  // namespace cli
