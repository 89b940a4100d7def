#pragma once
#include <cstddef>
#include <string>

// The bytes test servers send as a body of `size` bytes: a repeating
// pattern, so a byte out of place shows.
inline std::string PatternBytes(std::size_t size) {
  std::string body(size, '\0');
  for (std::size_t i = 0; i < size; ++i) body[i] = static_cast<char>('a' + i % 26);
  return body;
}
