#pragma once
// The books a user has ticked in a list, kept by book id: a row or a record
// index changes with every filter and every refreshed catalogue, a book's
// id does not.

#include <cstddef>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "BookTable.h"

class TTickStore {
 public:
  bool IsTicked(std::string_view id) const;
  void Toggle(std::string_view id);
  void Tick(std::string_view id);
  void Untick(std::string_view id);
  void Clear();
  std::size_t Count() const { return ids_.size(); }

  // The ticked books of `books`, each once (its first record), in table
  // order.
  std::vector<int> TickedRecords(const TBookTable& books) const;
  // How many ticked books are among `records`, each book once.
  std::size_t CountAmong(const TBookTable& books, std::span<const int> records) const;
  // Forgets the ticks of books `books` no longer has, after a refresh.
  void KeepOnly(const TBookTable& books);

 private:
  std::set<std::string, std::less<>> ids_;
};
