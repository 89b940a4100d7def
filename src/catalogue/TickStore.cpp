/*
 * Holds the ticks as a set of id strings and answers questions about a table by looking its
 * records' ids up there, so records sharing an id are ticked together.
 */
#include "TickStore.h"

#include <algorithm>

bool TTickStore::IsTicked(std::string_view id) const { return ids_.contains(id); }

void TTickStore::Toggle(std::string_view id) {
  if (const auto it = ids_.find(id); it != ids_.end())
    ids_.erase(it);
  else
    Tick(id);
}

// An empty id names no book: a row without a record would tick them all.
void TTickStore::Tick(std::string_view id) {
  if (!id.empty()) ids_.emplace(id);
}

void TTickStore::Untick(std::string_view id) {
  if (const auto it = ids_.find(id); it != ids_.end()) ids_.erase(it);
}

void TTickStore::Clear() { ids_.clear(); }

std::vector<int> TTickStore::TickedRecords(const TBookTable& books) const {
  std::vector<int> records;
  std::set<std::string_view> seen;
  // A negative BookCount gives no records, and one beyond the table stops at its last record.
  const int count = std::clamp<int>(books.BookCount, 0, books.Records());
  for (int n = 1; n <= count; ++n) {
    const std::string_view id = books[n].Id.View();
    // The insert reports false for an id already seen: ticked ids A, B, A in records 1 to 3 give 1
    // and 2.
    if (IsTicked(id) && seen.insert(id).second) records.push_back(n);
  }
  return records;
}

std::size_t TTickStore::CountAmong(const TBookTable& books, std::span<const int> records) const {
  std::set<std::string_view> seen;
  for (const int n : records)
    if (const std::string_view id = books[n].Id.View(); IsTicked(id)) seen.insert(id);
  return seen.size();
}

void TTickStore::KeepOnly(const TBookTable& books) {
  std::set<std::string, std::less<>> kept;
  const int count = std::clamp<int>(books.BookCount, 0, books.Records());
  for (int n = 1; n <= count; ++n)
    if (const std::string_view id = books[n].Id.View(); IsTicked(id)) kept.emplace(id);
  // Replaced only after the loop, because IsTicked reads ids_ throughout it.
  ids_ = std::move(kept);
}
