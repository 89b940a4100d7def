#include "Import.h"

#include "JsonText.h"
#include "Normalise.h"
#include "PartFileList.h"
#include "text/CodePage.h"
#include "text/GbkText.h"

namespace {

using simdjson::ondemand::json_type;

// The first tag name holding "版"; "" when the list is no array or none has
// it.
std::string Edition(simdjson::ondemand::value tagList) {
  static const std::string editionMark = gbk::Literal("版");
  if (json_type(tagList.type()) != json_type::array) return {};
  for (simdjson::ondemand::value tag : tagList.get_array()) {
    std::string name = json_text::Text(tag, "tag_name");
    if (gbk::Contains(name, editionMark)) return name;
  }
  return {};
}

// Stores `entry` as the next record and reports it. The entry is read in one
// pass, the first member of each name counting, and all of it before the
// table changes: a fault in it throws simdjson_error and stores nothing.
// books.xl holds no count: a load takes the records up to the first without
// a title, so a record stored without one would hide every book behind it
// from every later start. An entry with no title is therefore left out, and
// a title the clean-up empties keeps the text it came with.
void StoreBook(TBookTable& books, const TLoadEvents& events, simdjson::ondemand::value entry) {
  std::optional<std::string> id, title, edition, preview;
  if (json_type(entry.type()) == json_type::object) {
    for (simdjson::ondemand::field field : entry.get_object()) {
      const std::optional<std::string_view> name = json_text::Name(field);
      if (name == "id" && !id) {
        id = json_text::Text(field.value());
      } else if (name == "title" && !title) {
        title = json_text::Text(field.value());
      } else if (name == "tag_list" && !edition) {
        edition = Edition(field.value());
      } else if (name == "custom_properties" && !preview) {
        preview = json_text::Text(field.value(), "preview.Slide1");
      }
    }
  }

  if (!title || title->empty()) return;
  books.Grow(books.BookCount + 1);
  const int n = ++books.BookCount;
  TBookInfo& book = books[n];
  book.Id.Assign(id.value_or(""));
  book.Title.Assign(*title);
  book.Edition.Assign(edition.value_or(""));
  NormaliseBook(books, n);
  if (book.Title.View().empty()) book.Title.Assign(*title);

  // The first page's address, up to and including its last "/", is where
  // every page of the book lies.
  std::string path = preview.value_or("");
  const std::size_t slash = path.rfind('/');
  if (slash != std::string::npos) path.resize(slash + 1);
  book.PreviewPath.Assign(path);

  events.ReportStored(n);
}

// Stores a part file's entries in order. Complete when all of them were
// stored, StoppedAtCap when an entry came past BookLimit books, Failed when
// the body is missing or no JSON array: the entries before the fault stay
// stored.
TImportOutcome StorePart(TBookTable& books, const TLoadEvents& events, std::optional<std::string> body,
                         simdjson::ondemand::parser& parser, std::string& scratch) {
  if (!body) return TImportOutcome::Failed;
  try {
    simdjson::ondemand::document part = json_text::Parse(parser, *body, scratch);
    for (simdjson::ondemand::value entry : part.get_array()) {
      if (books.BookCount >= BookLimit) return TImportOutcome::StoppedAtCap;
      StoreBook(books, events, entry);
    }
    return TImportOutcome::Complete;
  } catch (const simdjson::simdjson_error&) {
    return TImportOutcome::Failed;
  }
}

// The version file's "urls" member as GBK text; nullopt when the file could
// not be fetched or is no JSON.
std::optional<std::string> PartFileUrls(std::optional<std::string>& body, simdjson::ondemand::parser& parser,
                                        std::string& scratch) {
  if (!body) return std::nullopt;
  try {
    simdjson::ondemand::document version = json_text::Parse(parser, *body, scratch);
    return json_text::Text(version, "urls");
  } catch (const simdjson::simdjson_error&) {
    return std::nullopt;
  }
}

// Where and why a file could not be used: the fetch's own words when it
// failed, or else that what came is no catalogue data.
TFetchFailure FailureOf(const std::string& fetchFailure, const std::string& url) {
  return {fetchFailure.empty() ? UnreadableFileText() : fetchFailure, url};
}

}  // namespace

std::string VersionFileUrl(const std::string& catalogueHost) {
  return "https://" + catalogueHost + "/zxx/ndrs/resources/tch_material/version/data_version.json";
}

std::string UnreadableFileText() { return gbk::Literal("数据格式错误"); }

std::string OverLimitText() { return gbk::Literal("书目超过 ") + std::to_string(BookLimit) + gbk::Literal(" 本"); }

TImportResult ImportCatalogue(TBookTable& books, const std::string& catalogueHost, const TFetchBody& fetchBody,
                              const TLoadEvents& events) {
  const std::string versionUrl = VersionFileUrl(catalogueHost);
  return ImportFromVersionFile(books, versionUrl, fetchBody(versionUrl, simdjson::SIMDJSON_PADDING), fetchBody, events);
}

TImportResult ImportFromVersionFile(TBookTable& books, const std::string& versionUrl, TFetchedFile versionFile,
                                    const TFetchBody& fetchBody, const TLoadEvents& events) {
  simdjson::ondemand::parser parser;
  std::string scratch;
  const std::optional<std::string> urls = PartFileUrls(versionFile.Body, parser, scratch);
  TImportResult result;
  result.VersionFile = std::move(versionFile.Body);
  if (!urls) {
    result.Problem = gbk::Literal("读取版本数据失败");
    result.Failure = FailureOf(versionFile.Failure, versionUrl);
    events.ReportActivity(result.Problem);
    return result;
  }
  const std::string reading = gbk::Literal("读取数据中 ...");
  events.ReportActivity(reading);

  const auto partFiles = ReadPartFileList(*urls);
  if (!partFiles) {
    result.Problem = gbk::Literal("版本数据中的书目文件列表无法读取");
    result.Failure = FailureOf({}, versionUrl);
    return result;
  }

  const std::size_t count = partFiles->size();
  TImportOutcome outcome = TImportOutcome::Complete;
  for (std::size_t i = 0; i < count && outcome == TImportOutcome::Complete; ++i) {
    const std::string part = std::to_string(i + 1) + "/" + std::to_string(count);
    events.ReportActivity(reading + part);
    const std::string& url = (*partFiles)[i];
    TFetchedFile fetched = fetchBody(url, simdjson::SIMDJSON_PADDING);
    const std::string failure = std::move(fetched.Failure);
    outcome = StorePart(books, events, std::move(fetched.Body), parser, scratch);
    if (outcome == TImportOutcome::Failed) {
      result.Problem = gbk::Literal("书目文件 ") + part + gbk::Literal(" 读取失败");
      result.Failure = FailureOf(failure, url);
      return result;
    }
  }
  events.ReportActivity(outcome == TImportOutcome::StoppedAtCap ? OverLimitText() : gbk::Literal("读取完成"));
  result.Outcome = outcome;
  return result;
}
