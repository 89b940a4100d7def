#include "CatalogueCommands.h"

#include <iostream>

#include "WindowTexts.h"
#include "catalogue/CatalogueCache.h"
#include "catalogue/FilterItems.h"
#include "catalogue/Refresh.h"
#include "catalogue/StartupLoad.h"

void TCatalogueCommands::StartupLoad() {
  s_.View.StopStartupTimer();
  s_.StartupPending = false;
  const TRunningMark running(s_.Loading);
  // The import's files come over one connection, which ends with it.
  net::TConnectionShare connection;
  const TFetchBody fetch = [&](const std::string& url, std::size_t padding) {
    return FetchCatalogueFile(url, padding, connection);
  };
  const std::filesystem::path& folder = s_.Settings.Places.CatalogueFolder;
  s_.CacheSeen = ReadCacheStamp(folder);
  TStartupLoad load = RunStartupLoad(
      *s_.Books, folder,
      [&](const TLoadEvents& events) { return ImportCatalogue(*s_.Books, s_.Settings.CatalogueHost, fetch, events); },
      s_.Listing.LoadEvents(*s_.Books));
  if (s_.Closing) return;
  s_.Listing.LoadEnded(*s_.Books, load);
  s_.CatalogueWhole = load.Whole();
  s_.CatalogueVersion = std::move(load.VersionFile);
  s_.TableIsNewer = !load.FromCache && load.Whole();
  marks_.Refresh();
}

void TCatalogueCommands::Refresh() {
  // The catalogue being read would be read twice over.
  if (s_.Loading || s_.StartupPending) {
    s_.SetPanel(2, "书目正在读取，请稍候");
    return;
  }
  const TRunningMark running(s_.Loading);
  net::TConnectionShare connection;
  const TFetchBody fetch = [&](const std::string& url, std::size_t padding) {
    return FetchCatalogueFile(url, padding, connection);
  };
  // A table that is not whole came from a failed import: any version is
  // new to it.
  TRefreshResult refreshed = RefreshCatalogue(s_.CatalogueWhole ? s_.CatalogueVersion : std::nullopt,
                                              s_.Settings.CatalogueHost, fetch, s_.Listing.ActivityEvents());
  if (s_.Closing || refreshed.End != TRefreshResult::TEnd::Replaced) return;
  // No command holds a reference into the table across its waits, so the
  // old one can go while a download started from it still runs below.
  s_.Books = std::move(refreshed.Books);
  s_.CatalogueVersion = std::move(refreshed.VersionFile);
  s_.CatalogueWhole = true;
  s_.TableIsNewer = true;
  s_.Listing.ShowReplaced(*s_.Books);
  // Ticks of books the new catalogue still has stay; the rest go.
  s_.Ticks.KeepOnly(*s_.Books);
  marks_.Refresh();
}

void TCatalogueCommands::Filter() { s_.Listing.ShowFiltered(*s_.Books, CurrentSelection()); }

TFilterSelection TCatalogueCommands::CurrentSelection() const {
  const TFilterPicks picks = s_.View.FilterPicks();
  return filter_items::Selection(picks.Stage, picks.Subject, picks.Edition);
}

void TCatalogueCommands::Save() {
  // While books.xl exists the catalogue is never fetched again, so a
  // shortened one (a failed import, or one still running) would stand for
  // good. Row 1 holds a title only once books were listed; an empty list
  // must not overwrite a catalogue saved earlier.
  if (!s_.CatalogueWhole || s_.View.Cell(1, 1).empty()) return;
  // A refresh the companion saved while the window was open is newer than
  // the window's table, unless the window refreshed since.
  const TGuardedSave saved = SaveCatalogueUnlessNewer(*s_.Books, s_.CatalogueVersion, s_.Settings.Places,
                                                      s_.CacheSeen.value_or(TCacheStamp{}), s_.TableIsNewer);
  if (!saved.Saved) return;
  s_.CacheSeen = saved.Stamp;
  s_.TableIsNewer = false;
}

void TCatalogueCommands::TakeNewerCache() {
  const std::filesystem::path& folder = s_.Settings.Places.CatalogueFolder;
  if (!s_.CacheSeen || s_.TableIsNewer) return;
  const TCacheStamp now = ReadCacheStamp(folder);
  if (now == *s_.CacheSeen) return;
  auto books = std::make_unique<TBookTable>();
  // What stands there now; gone again (a save between its steps), it is
  // looked at the next time.
  const TStartupLoad load = RunStartupLoad(
      *books, folder, [](const TLoadEvents&) { return TImportResult{}; }, TLoadEvents{});
  if (!load.FromCache || books->BookCount == 0) return;
  s_.Books = std::move(books);
  s_.CatalogueVersion = load.VersionFile;
  s_.CatalogueWhole = true;
  s_.CacheSeen = now;
  s_.Listing.ShowReplaced(*s_.Books);
  s_.Ticks.KeepOnly(*s_.Books);
  s_.SetPanel(2, "书目已更新");
  marks_.Refresh();
}

bool TCatalogueCommands::Close() {
  if (!s_.SaveRefused) {
    if (!s_.Guard([this] { Save(); })) {
      // The catalogue is not saved: the window stays, so the user can make
      // room or see to the folder and close again.
      s_.SaveRefused = true;
      return false;
    }
  } else {
    // Asked again after a refusal: one more try, and the window goes either
    // way, or a disk that stays full would hold the user for good. A failed
    // save leaves the old books.xl whole, and the catalogue can always be
    // fetched again; the user has seen the box once.
    try {
      Save();
    } catch (const std::exception& error) {
      std::cerr << window_texts::ApplicationTitle << ": " << error.what() << std::endl;
    }
  }
  // Whatever still fetches, nested below this command, ends now like a cut
  // transfer; its command finishes at once and does nothing more.
  s_.Closing = true;
  s_.Cancel.Cancel();
  return true;
}

std::optional<std::string> TCatalogueCommands::FetchCatalogueFile(const std::string& url, std::size_t padding,
                                                                  net::TConnectionShare& connection) {
  net::TFetchHooks hooks = s_.Hooks();
  hooks.Share = &connection;
  hooks.Progress = [this](std::uint64_t total) { s_.ShowSize(total); };
  return s_.Settings.Seams.Fetch(url, padding, s_.Settings.Fetch, hooks);
}
