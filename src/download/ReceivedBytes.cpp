#include "ReceivedBytes.h"

#include "net/Transfer.h"

namespace download {

std::uint64_t TReceivedBytes::Report(std::size_t book, std::uint64_t bytes) {
  const auto [it, first] = last_.try_emplace(book, bytes);
  std::uint64_t added = 0;
  if (first || bytes < it->second)
    added = bytes <= net::ReadBlockSize ? bytes : 0;
  else
    added = bytes - it->second;
  it->second = bytes;
  total_ += added;
  return added;
}

void TReceivedBytes::Forget(std::size_t book) { last_.erase(book); }

}  // namespace download
