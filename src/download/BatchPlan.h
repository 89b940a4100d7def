#pragma once
// What a batch of chosen books comes to: the books to fetch, and those it
// leaves alone because their file is there already, under their own name
// or, for the taking, under one they had before. The companion's download
// and the window's ticked books plan alike.

#include <filesystem>
#include <string>
#include <vector>

#include "BookDownload.h"
#include "catalogue/BookNames.h"
#include "catalogue/BookTable.h"

namespace download {

struct TPlannedBook {
  int Record = 0;
  TBookSource Source;  // the book's addresses and its file
};

// A book whose file lies under a name it had in an earlier catalogue.
struct TRenamedBook {
  int Record = 0;
  std::filesystem::path From, To;
  std::vector<std::string> FormerNames, Urls;
};

// The same book chosen twice: one id, one file.
struct TSameFileBook {
  int Record = 0;
  int FirstRecord = 0;  // the record that has the file in this batch
};

struct TBatchPlan {
  std::vector<TPlannedBook> ToFetch;
  std::vector<int> AlreadyThere;
  std::vector<TRenamedBook> Renamed;
  std::vector<TSameFileBook> SameFile;

  std::size_t Skipped() const { return AlreadyThere.size() + Renamed.size() + SameFile.size(); }
};

// Plans records `chosen` of `books`, named by `names`, with one read of
// `booksFolder`; `resourceHost` serves the PDFs.
TBatchPlan PlanBatch(const TBookTable& books, const TBookNames& names, const std::vector<int>& chosen,
                     const std::filesystem::path& booksFolder, const std::string& resourceHost);

// A window's batch of ticked books, taken from the table before any wait,
// since a refresh may replace the table meanwhile: what to fetch with the
// books' ids, and the ids of the books already in the folder (a file under
// a former name has been given its current one by then).
struct TTickedBatch {
  std::vector<TBookSource> Sources;
  std::vector<std::string> FetchedIds;  // of Sources, in their order
  std::vector<std::string> ThereIds;
};

TTickedBatch TakeTickedBatch(const TBookTable& books, const std::vector<int>& ticked,
                             const std::filesystem::path& booksFolder, const std::string& resourceHost);

}  // namespace download
