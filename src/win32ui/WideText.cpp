/*
 * Converts text between UTF-16 and GBK or UTF-8 bytes: each public function picks a code page for
 * one of two stateless helpers.
 */
#include "WideText.h"

#include <windows.h>

namespace wide_text {
namespace {

constexpr UINT kGbk = 936;

std::wstring Widen(UINT codePage, std::string_view text) {
  // Windows fails a conversion of length 0, so empty text never reaches it.
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  // Measures only; with an explicit size no terminator is counted, so "状态", four GBK bytes, gives
  // 2.
  const int length = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), size, wide.data(), length);
  return wide;
}

std::string Narrow(UINT codePage, std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  // Both trailing nulls are required for CP_UTF8; for GBK, characters it lacks become the system's
  // default character.
  const int length = WideCharToMultiByte(codePage, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(codePage, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
  return narrow;
}

}  // namespace

std::wstring FromGbk(std::string_view gbk) { return Widen(kGbk, gbk); }
std::string ToGbk(std::wstring_view text) { return Narrow(kGbk, text); }
std::wstring FromUtf8(std::string_view utf8) { return Widen(CP_UTF8, utf8); }
std::string ToUtf8(std::wstring_view text) { return Narrow(CP_UTF8, text); }

}  // namespace wide_text
