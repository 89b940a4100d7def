#pragma once
// The bytes a batch's books have received, summed from their progress
// reports. A report gives a book's whole count, which starts above zero
// for a book that continues its partial file and falls back to zero for
// one the server sends again from its start: only what a book gains
// between its reports counts.

#include <cstddef>
#include <cstdint>
#include <map>

namespace download {

class TReceivedBytes {
 public:
  // What the report adds to the sum. A book's first report, or one below
  // its last (the book from its start again), counts whole only as far as
  // one block goes: beyond that, the bytes were in its partial file already.
  std::uint64_t Report(std::size_t book, std::uint64_t bytes);
  // The book's next report is its first again (a new try, a new count).
  void Forget(std::size_t book);
  std::uint64_t Total() const { return total_; }

 private:
  std::map<std::size_t, std::uint64_t> last_;
  std::uint64_t total_ = 0;
};

}  // namespace download
