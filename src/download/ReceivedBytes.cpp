/*
 * Sums growth over each book's highest count: reports of 500, 300, 700 add 500, 0, 200.
 */
#include "ReceivedBytes.h"

#include <algorithm>

namespace download {

std::uint64_t TReceivedBytes::Report(std::size_t book, std::uint64_t fetched) {
  std::uint64_t& last = last_[book];
  const std::uint64_t added = fetched > last ? fetched - last : 0;
  last = std::max(last, fetched);
  total_ += added;
  return added;
}

}  // namespace download
