#include "BatchText.h"

#include "Amounts.h"
#include "text/CodePage.h"

namespace download {

std::string BatchActivityText(const TBatchProgress& progress) {
  std::string text = gbk::Literal("下载中 ") + std::to_string(progress.Ended) + "/" + std::to_string(progress.ToFetch);
  if (progress.BytesKnown > 0)
    text += gbk::Literal(" … ") + std::to_string(progress.BytesDone * 100 / progress.BytesKnown) + "%";
  return text;
}

std::string GroupedNumber(std::uint64_t number, std::string_view thousands) {
  std::string digits = std::to_string(number);
  for (std::size_t at = digits.size() > 3 ? digits.size() - 3 : 0; at > 0; at = at > 3 ? at - 3 : 0)
    digits.insert(at, thousands);
  return digits;
}

std::string BatchSizeText(const TBatchProgress& progress, std::string_view thousands) {
  std::string text = gbk::Literal("大小 ") + GroupedNumber(progress.Received, thousands);
  if (progress.BytesPerSecond) text += "  " + ByteSize(static_cast<std::uint64_t>(*progress.BytesPerSecond)) + "/s";
  if (progress.SecondsLeft) text += gbk::Literal("  剩余 ") + Duration(*progress.SecondsLeft);
  return text;
}

std::string BatchEndText(const TBatchEnd& end) {
  if (end.Arrived == 0 && end.Failed == 0)
    return end.AlreadyThere > 0 ? gbk::Literal("勾选的书都已下载") : std::string();
  if (end.Failed == 0) return gbk::Literal("下载完成 ") + std::to_string(end.Arrived) + gbk::Literal(" 本");
  std::string text = gbk::Literal("完成") + std::to_string(end.Arrived) + gbk::Literal("本，失败") +
                     std::to_string(end.Failed) + gbk::Literal("本");
  if (!end.FirstReason.empty()) text += gbk::Literal("：") + end.FirstReason;
  return text;
}

}  // namespace download
