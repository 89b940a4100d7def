/*
 * Sorts chosen records by what their file needs, then turns that plan into a window's batch.
 * PlanBatch puts each record into one list of the plan; TakeTickedBatch calls it, has files under
 * former names adopted, and copies the ids and sources out so that the batch stands apart from the
 * table.
 */
#include "BatchPlan.h"

#include <map>
#include <optional>
#include <set>

#include "BookFile.h"
#include "catalogue/Download.h"
#include "platform/Files.h"

namespace download {

TBatchPlan PlanBatch(const TBookTable& books, const TBookNames& names, const std::vector<int>& chosen,
                     const std::filesystem::path& booksFolder, const std::string& resourceHost) {
  TBatchPlan plan;
  const std::set<std::string> present = FileNamesIn(booksFolder);
  std::map<std::filesystem::path, int> firstWithFile;
  for (const int n : chosen) {
    const std::string url = PdfUrl(resourceHost, books[n].Id.View());
    std::vector<std::string> urls = {url, AlternateAddress(url)};
    const std::filesystem::path file = booksFolder / platform::PathOfName(names.NameOf(n));
    const std::vector<std::string> formerNames = names.FormerNamesOf(n);
    // The order of the tests matters. A file under the current name comes first, so a duplicate of
    // such a book lands here too. Past that, the first record claims the path even when it turns
    // out Renamed, and a later one becomes SameFile: records 4 and 9 sharing an absent file give
    // {9, 4}.
    if (present.contains(names.NameOf(n))) {
      plan.AlreadyThere.push_back(n);
    } else if (const auto [first, isNew] = firstWithFile.emplace(file, n); !isNew) {
      plan.SameFile.push_back({n, first->second});
    } else if (const auto former =
                   AnyIn(present, formerNames) ? FormerFileOf(booksFolder, formerNames, urls) : std::nullopt;
               former) {
      plan.Renamed.push_back({n, *former, file, formerNames, std::move(urls)});
    } else {
      plan.ToFetch.push_back({n, {std::move(urls), file}});
    }
  }
  return plan;
}

TTickedBatch TakeTickedBatch(const TBookTable& books, const std::vector<int>& ticked,
                             const std::filesystem::path& booksFolder, const std::string& resourceHost) {
  const TBookNames names(books);
  const TBatchPlan plan = PlanBatch(books, names, ticked, booksFolder, resourceHost);
  // SameFile is passed over: the first record with that file already puts the book into one of the
  // lists.
  TTickedBatch batch;
  for (const TPlannedBook& book : plan.ToFetch) {
    batch.FetchedIds.emplace_back(books[book.Record].Id.View());
    batch.Sources.push_back(book.Source);
  }
  for (const int record : plan.AlreadyThere) batch.ThereIds.emplace_back(books[record].Id.View());
  for (const TRenamedBook& book : plan.Renamed) {
    AdoptFormerFile(book.To, book.FormerNames, book.Urls);
    batch.ThereIds.emplace_back(books[book.Record].Id.View());
  }
  return batch;
}

}  // namespace download
