#pragma once
// The texts the window shows that follow a rule, each the same in every
// window. UTF-8.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "download/BatchDownload.h"
#include "download/BookDownload.h"

namespace window_texts {

inline constexpr const char* ApplicationTitle = "澄页电子教科书下载";

// The log's first line when the window opens.
inline constexpr const char* LogHint =
    "如果软件下载的PDF提示文件损坏或无法下载，请把链接中/assets_document/替换成/assets/，"
    "或把/assets/替换成/assets_document/  复制链接到浏览器上下载";

// An error's text as the error box shows it: a full stop is added when the
// last character sorts above "." (so "…denied" ends in a stop, "…." or
// "…)" not). A character outside ASCII ends in a byte above 0x7F, which
// sorts above "." as the character itself does.
std::string MessageText(std::string_view message);

// A path as the window shows it.
std::string PathText(const std::filesystem::path& path);

// "大小 " and the count grouped by thousands with `separator`.
std::string SizeText(std::uint64_t bytes, std::string_view separator);

// Panel 4 while a batch runs: SizeText of the bytes the batch has received,
// then, while they are known, its rate and the time the rest takes, in the
// companion's words: "大小 41,943,040  5.2 MB/s  剩余 0:07".
std::string BatchSizeText(const download::TBatchProgress& progress, std::string_view separator);

// "下载中 ... ", and the share of the book that has arrived when its length
// is known.
std::string DownloadActivityText(const download::TDownloadProgress& progress);

std::string NoPdfProgramText(const std::filesystem::path& book);
std::string NoFolderProgramText(const std::filesystem::path& folder);

// The context menu's first line: "已勾选 n 本", and how many of them the
// list does not show.
std::string TickedCountText(std::size_t ticked, std::size_t hidden);

}  // namespace window_texts
