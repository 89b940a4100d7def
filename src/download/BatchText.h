#pragma once
// What a window's activity panel says about a batch of downloads, GBK,
// short enough for the panel.

#include <cstddef>
#include <string>

#include "BatchDownload.h"

namespace download {

// "下载中 3/7 … 45%": books ended of those to fetch, and the share of the
// bytes of the books whose length is known; without a known length the
// share is left out.
std::string BatchActivityText(const TBatchProgress& progress);

struct TBatchEnd {
  std::size_t Arrived = 0;
  std::size_t Failed = 0;
  std::size_t AlreadyThere = 0;  // ticked, but in the folder before the batch
  std::string FirstReason;       // GBK, why the first failed book failed
};

// The batch's end: how many arrived, how many failed and the first reason.
std::string BatchEndText(const TBatchEnd& end);

}  // namespace download
