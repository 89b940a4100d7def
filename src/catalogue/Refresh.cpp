/*
 * Fetches the version file, returns early when its bytes match the current ones, and otherwise
 * imports into a separate table that reaches the caller only through the result. The table in use
 * is only read, for the comparison.
 */
#include "Refresh.h"

#include <simdjson.h>

#include "text/CodePage.h"

TRefreshResult RefreshCatalogue(const std::optional<std::string>& currentVersion, const TBookTable& current,
                                const std::string& catalogueHost, const TFetchBody& fetchBody,
                                const TLoadEvents& events) {
  events.ReportActivity(gbk::Literal("检查书目更新 ..."));
  const std::string versionUrl = VersionFileUrl(catalogueHost);
  TFetchedFile versionFile = fetchBody(versionUrl, simdjson::SIMDJSON_PADDING);
  TRefreshResult result;
  // A failed fetch has no Body, so it never counts as current and goes on to the import as it is.
  if (versionFile.Body && currentVersion && *versionFile.Body == *currentVersion) {
    result.End = TRefreshResult::TEnd::Current;
    events.ReportActivity(gbk::Literal("书目已是最新"));
    return result;
  }

  auto books = std::make_unique<TBookTable>();
  // Stored stays empty, so ReportStored does nothing during this import.
  TLoadEvents importEvents;
  importEvents.Activity = events.Activity;
  TImportResult imported = ImportFromVersionFile(*books, versionUrl, std::move(versionFile), fetchBody, importEvents);
  if (imported.Outcome == TImportOutcome::Failed) {
    result.Problem = std::move(imported.Problem);
    result.Failure = std::move(imported.Failure);
  } else if (books->BookCount == 0) {
    result.Problem = gbk::Literal("服务器上的书目是空的");
  } else {
    result.End = TRefreshResult::TEnd::Replaced;
    // Has to come before the move below, which leaves books null.
    result.Changes = CompareCatalogues(current, *books);
    result.OverLimit = imported.Outcome == TImportOutcome::StoppedAtCap;
    result.Books = std::move(books);
    result.VersionFile = std::move(imported.VersionFile);
    events.ReportActivity(CatalogueChangesText(result.Changes) +
                          (result.OverLimit ? gbk::Literal("；") + OverLimitText() : std::string()));
    return result;
  }
  // Both failing branches arrive here with End still at its initial Failed; the new table is freed
  // on return.
  events.ReportActivity(gbk::Literal("更新失败：") + result.Problem);
  return result;
}
