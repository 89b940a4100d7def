#include "BookListing.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>

#include "TerminalText.h"
#include "catalogue/BookNames.h"
#include "catalogue/Download.h"
#include "download/BookDownload.h"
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

std::string JsonString(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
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

void PrintLines(const std::vector<TListedBook>& listed, std::ostream& out) {
  int titleWidth = 0, editionWidth = 0;
  for (const TListedBook& b : listed) {
    titleWidth = std::max(titleWidth, std::min(DisplayWidth(b.Title), kWidestTitle));
    editionWidth = std::max(editionWidth, std::min(DisplayWidth(b.Edition), kWidestEdition));
  }
  for (const TListedBook& b : listed) {
    char index[16];
    std::snprintf(index, sizeof index, "%5d  ", b.Index);
    std::string line = index + PadToWidth(b.Title, titleWidth) + "  " + PadToWidth(b.Edition, editionWidth);
    line += b.Downloaded ? "  已下载" : "";
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out << line << '\n';
  }
  out << "共 " << listed.size() << " 本\n";
}

}  // namespace

void ListBooks(const TBookTable& books, const std::vector<int>& chosen, const TDataPlaces& places,
               const std::string& resourceHost, bool json, std::ostream& out) {
  std::vector<TListedBook> listed;
  listed.reserve(chosen.size());
  const TBookNames names(books);
  const std::set<std::string> present = download::FileNamesIn(places.BooksFolder);
  for (const int n : chosen) {
    const TBookInfo& book = books[n];
    // A book's file is the one under its own name, nothing else; one under
    // a name it had before takes that name now, as an open would give it.
    const std::string& name = names.NameOf(n);
    bool downloaded = present.contains(name);
    if (!downloaded && download::AnyIn(present, names.FormerNamesOf(n))) {
      const std::string url = PdfUrl(resourceHost, book.Id.View());
      downloaded = download::AdoptFormerFile(places.BooksFolder / name, names.FormerNamesOf(n),
                                             {url, download::AlternateAddress(url)});
    }
    listed.push_back({n, gbk::ToUtf8(book.Id.View()), gbk::ToUtf8(book.Title.View()), gbk::ToUtf8(book.Edition.View()),
                      places.BooksFolder / name, downloaded});
  }
  if (json)
    PrintJson(listed, out);
  else
    PrintLines(listed, out);
}

}  // namespace cli
