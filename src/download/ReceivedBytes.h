#pragma once
// The bytes a batch's books have received, summed from the counts their
// progress reports carry: each book's count only grows, and a report may
// stand for many blocks (a window hears only the latest at each tick).

#include <cstddef>
#include <cstdint>
#include <map>

namespace download {

class TReceivedBytes {
 public:
  // `fetched` is the book's count now; returns what it adds to the sum.
  std::uint64_t Report(std::size_t book, std::uint64_t fetched);
  std::uint64_t Total() const { return total_; }

 private:
  std::map<std::size_t, std::uint64_t> last_;
  std::uint64_t total_ = 0;
};

}  // namespace download
