/*
 * Sorts the chosen records by what the folder holds for them, then settles the renames. PlanBatch
 * only records verdicts and SettleRenames acts on them. TakeTickedBatch runs both and gathers ids
 * and sources into a result of its own.
 */
#include "BatchPlan.h"

#include <map>

#include "catalogue/Download.h"

namespace download {

TBatchPlan PlanBatch(const TBookTable& books, const TBookNames& names, const std::vector<int>& chosen,
                     const std::filesystem::path& booksFolder, const std::string& resourceHost) {
  TBatchPlan plan;
  const TBookFolder folder = TBookFolder::Read(names, booksFolder);
  std::map<std::string, int> firstWithFile;  // by the file name's key
  for (const int n : chosen) {
    TBookFileVerdict verdict = folder.Look(n);
    if (verdict.State == TBookFileState::Here) {
      // Such a record never enters firstWithFile, so chosen twice it is listed here twice.
      plan.AlreadyThere.push_back(n);
    } else if (const auto [first, isNew] = firstWithFile.emplace(names.Key(names.NameOf(n)), n); !isNew) {
      // emplace leaves an existing key alone: records 4 and 9 with one key give {9, 4}.
      plan.SameFile.push_back({n, first->second});
    } else if (verdict.State == TBookFileState::Adopted) {
      plan.Renamed.push_back({n, std::move(verdict)});
    } else {
      const std::string url = PdfUrl(resourceHost, books[n].Id.View());
      plan.ToFetch.push_back({n, {{url, AlternateAddress(url)}, verdict.Book}});
      // The verdict may be moved from only now, after its Book path went into ToFetch.
      if (verdict.State == TBookFileState::MovedAside) plan.MovedAside.push_back({n, std::move(verdict)});
    }
  }
  return plan;
}

void SettleRenames(const TBatchPlan& plan) {
  for (const TRenamedBook& book : plan.MovedAside) SettleBookFile(book.Verdict);
  for (const TRenamedBook& book : plan.Renamed) SettleBookFile(book.Verdict);
}

TTickedBatch TakeTickedBatch(const TBookTable& books, const std::vector<int>& ticked,
                             const std::filesystem::path& booksFolder, const std::string& resourceHost) {
  const TBookNames names(books);
  const TBatchPlan plan = PlanBatch(books, names, ticked, booksFolder, resourceHost);
  TTickedBatch batch;
  for (const TPlannedBook& book : plan.ToFetch) {
    batch.FetchedIds.emplace_back(books[book.Record].Id.View());
    batch.Sources.push_back(book.Source);
  }
  // A throw here leaves the caller without a batch, though earlier renames may already be done.
  SettleRenames(plan);
  // Records in SameFile go into neither id list.
  for (const int record : plan.AlreadyThere) batch.ThereIds.emplace_back(books[record].Id.View());
  for (const TRenamedBook& book : plan.Renamed) batch.ThereIds.emplace_back(books[book.Record].Id.View());
  return batch;
}

}  // namespace download
