#pragma once
// A fixed-capacity 8-bit string as it lies in the catalogue file: one length
// byte, then N bytes of GBK text of which the first `Length` are the value.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

template <std::size_t N>
struct TShortString {
  static_assert(N >= 1 && N <= 255, "the length byte holds at most 255");
  static constexpr std::size_t Capacity = N;

  std::uint8_t Length;
  char Data[N];

  // The length byte comes from a file and may be anything; clamping it here
  // keeps every reader inside the field.
  std::string_view View() const { return {Data, std::min<std::size_t>(Length, N)}; }
  bool Empty() const { return View().empty(); }

  // Cuts by bytes, possibly between the two bytes of a GBK character. Only
  // the length and the value's bytes are written: whatever a longer earlier
  // value left behind stays in the field, as the file format expects.
  void Assign(std::string_view value) {
    const std::size_t n = std::min(value.size(), N);
    std::copy_n(value.begin(), n, Data);
    Length = static_cast<std::uint8_t>(n);
  }
};
