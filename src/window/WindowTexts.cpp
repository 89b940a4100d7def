/*
 * Builds UTF-8 texts from counts, paths and progress, appending an optional part only when there
 * is something to tell.
 */
#include "WindowTexts.h"

#include "download/Amounts.h"

namespace window_texts {

std::string MessageText(std::string_view message) {
  std::string text(message);
  // Compared as unsigned, since where char is signed the last byte of a Chinese character would be
  // negative and get no stop.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  return text;
}

std::string PathText(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return {reinterpret_cast<const char*>(text.data()), text.size()};
}

std::string SizeText(std::uint64_t bytes, std::string_view separator) {
  std::string digits = std::to_string(bytes);
  // Works from the right so that an insertion leaves the positions still to come unmoved: 1234567
  // gets a separator at 4, then at 1. The index is signed because a two-digit number starts it at
  // -1.
  for (auto at = static_cast<std::ptrdiff_t>(digits.size()) - 3; at > 0; at -= 3)
    digits.insert(static_cast<std::size_t>(at), separator);
  return "大小 " + digits;
}

std::string BatchSizeText(const download::TBatchProgress& progress, std::string_view separator) {
  std::string text = SizeText(progress.Received, separator);
  if (progress.BytesPerSecond)
    text += "  " + download::ByteSize(static_cast<std::uint64_t>(*progress.BytesPerSecond)) + "/s";
  if (progress.SecondsLeft) text += "  剩余 " + download::Duration(*progress.SecondsLeft);
  return text;
}

std::string DownloadActivityText(const download::TDownloadProgress& progress) {
  std::string text = "下载中 ... ";
  // A total of zero would divide by zero; the share rounds down, so 2 of 3 bytes give 66%.
  if (progress.Total && *progress.Total > 0) text += std::to_string(progress.Bytes * 100 / *progress.Total) + "%";
  return text;
}

std::string NoPdfProgramText(const std::filesystem::path& book) {
  return "没有安装打开 PDF 文件的程序，无法打开这本书。请安装一个 PDF 阅读器。\n\n书已下载到：\n" + PathText(book);
}

std::string NoFolderProgramText(const std::filesystem::path& folder) {
  return "没有可以打开文件夹的程序。书在：\n" + PathText(folder);
}

std::string TickedCountText(std::size_t ticked, std::size_t hidden) {
  std::string text = "已勾选 " + std::to_string(ticked) + " 本";
  if (hidden > 0) text += "（" + std::to_string(hidden) + " 本不在列表中）";
  return text;
}

}  // namespace window_texts
