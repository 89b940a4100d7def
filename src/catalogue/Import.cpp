#include "Import.h"

#include "JsonText.h"
#include "Normalise.h"
#include "PartFileList.h"
#include "StartupLoad.h"
#include "text/CodePage.h"
#include "text/GbkText.h"

namespace {

// Stores entry `entry` as the next record. Returns false when the table is
// already full, which ends the import normally.
bool StoreBook(TBookTable& books, TCatalogueView& view, simdjson::dom::element entry) {
  static const std::string editionMark = gbk::Literal("版");
  if (books.BookCount >= MaxBooks) return false;
  const int n = ++books.BookCount;
  TBookInfo& book = books[n];

  book.Id.Assign(json_text::Text(entry, "id"));
  book.Title.Assign(json_text::Text(entry, "title"));

  simdjson::dom::array tags;
  if (entry["tag_list"].get_array().get(tags) == simdjson::SUCCESS) {
    for (simdjson::dom::element tag : tags) {
      const std::string name = json_text::Text(tag, "tag_name");
      if (gbk::Contains(name, editionMark)) {
        book.Edition.Assign(name);
        break;
      }
    }
  }

  NormaliseBook(books, n);

  // The first page's address, up to and including its last "/", is where
  // every page of the book lies.
  std::string preview = json_text::Text(entry, "custom_properties.preview.Slide1");
  const std::size_t slash = preview.rfind('/');
  if (slash != std::string::npos) preview.resize(slash + 1);
  book.PreviewPath.Assign(preview);

  ListBook(books, view, n);
  return true;
}

}  // namespace

std::string VersionFileUrl(const std::string& catalogueHost) {
  return "https://" + catalogueHost + "/zxx/ndrs/resources/tch_material/version/data_version.json";
}

bool ImportCatalogue(TBookTable& books, TCatalogueView& view, const std::string& catalogueHost,
                     const TFetchText& fetchText) {
  simdjson::dom::parser parser;
  std::string scratch;
  const std::string versionText = fetchText(VersionFileUrl(catalogueHost));
  const auto version = json_text::Parse(parser, versionText, scratch);
  if (!version) {
    view.SetStatusText(2, gbk::Literal("读取版本数据失败"));
    return false;
  }
  const std::string reading = gbk::Literal("读取数据中 ...");
  view.SetStatusText(2, reading);
  view.RepaintStatus();

  const auto partFiles = ReadPartFileList(json_text::Text(*version, "urls"));
  if (!partFiles) return false;

  const std::size_t count = partFiles->size();
  bool full = false;
  for (std::size_t i = 0; i < count && !full; ++i) {
    view.SetStatusText(2, reading + std::to_string(i + 1) + "/" + std::to_string(count));
    view.RepaintStatus();

    const std::string partText = fetchText((*partFiles)[i]);
    const auto part = json_text::Parse(parser, partText, scratch);
    simdjson::dom::array entries;
    if (!part || part->get_array().get(entries) != simdjson::SUCCESS) return false;
    for (simdjson::dom::element entry : entries) {
      full = !StoreBook(books, view, entry);
      if (full) break;
    }
  }
  view.SetStatusText(2, gbk::Literal("读取完成"));
  return true;
}
