#pragma once
// What a batch of chosen books comes to: the books to fetch, and those it
// leaves alone because their file is there already, under their own name
// or, for the taking, under one they had before (BookFile.h decides whose a
// file is). The companion's download and the window's ticked books plan
// alike.

#include <filesystem>
#include <string>
#include <vector>

#include "BookDownload.h"
#include "BookFile.h"
#include "catalogue/BookNames.h"
#include "catalogue/BookTable.h"

namespace download {

struct TPlannedBook {
  int Record = 0;
  TBookSource Source;  // the book's addresses and its file
};

// A book whose file lies under a name it had in an earlier catalogue
// (Adopted), or whose name another book's file holds (MovedAside).
struct TRenamedBook {
  int Record = 0;
  TBookFileVerdict Verdict;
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
  // Their books are in ToFetch too.
  std::vector<TRenamedBook> MovedAside;
  std::vector<TSameFileBook> SameFile;

  std::size_t Skipped() const { return AlreadyThere.size() + Renamed.size() + SameFile.size(); }
};

// Plans records `chosen` of `books`, named by `names`, with one read of
// `booksFolder`, changing nothing there; `resourceHost` serves the PDFs.
TBatchPlan PlanBatch(const TBookTable& books, const TBookNames& names, const std::vector<int>& chosen,
                     const std::filesystem::path& booksFolder, const std::string& resourceHost);

// Carries out the plan's renames, before any book is fetched: files under
// former names get their books' names, other books' files move out of the
// way. Throws TFileError.
void SettleRenames(const TBatchPlan& plan);

// A window's batch of ticked books, taken from the table before any wait,
// since a refresh may replace the table meanwhile: what to fetch with the
// books' ids, and the ids of the books already in the folder (the plan's
// renames are done by then).
struct TTickedBatch {
  std::vector<TBookSource> Sources;
  std::vector<std::string> FetchedIds;  // of Sources, in their order
  std::vector<std::string> ThereIds;
};

TTickedBatch TakeTickedBatch(const TBookTable& books, const std::vector<int>& ticked,
                             const std::filesystem::path& booksFolder, const std::string& resourceHost);

}  // namespace download
