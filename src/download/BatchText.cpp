/*
 * Words the running and the final state of a batch in GBK, each from its argument alone.
 */
#include "BatchText.h"

#include "text/CodePage.h"

namespace download {

std::string BatchActivityText(const TBatchProgress& progress) {
  std::string text = gbk::Literal("下载中 ") + std::to_string(progress.Ended) + "/" + std::to_string(progress.ToFetch);
  // Keeps the division from a zero divisor; whole percents round down, so 999 of 1000 bytes read
  // 99%.
  if (progress.BytesKnown > 0)
    text += gbk::Literal(" … ") + std::to_string(progress.BytesDone * 100 / progress.BytesKnown) + "%";
  return text;
}

std::string BatchEndText(const TBatchEnd& end) {
  // A batch cancelled before a book arrived or failed, with none there beforehand, gives an empty
  // text.
  if (end.Arrived == 0 && end.Failed == 0)
    return end.AlreadyThere > 0 ? gbk::Literal("勾选的书都已下载") : std::string();
  if (end.Failed == 0) return gbk::Literal("下载完成 ") + std::to_string(end.Arrived) + gbk::Literal(" 本");
  std::string text = gbk::Literal("完成") + std::to_string(end.Arrived) + gbk::Literal("本，失败") +
                     std::to_string(end.Failed) + gbk::Literal("本");
  if (!end.FirstReason.empty()) text += gbk::Literal("：") + end.FirstReason;
  return text;
}

}  // namespace download
