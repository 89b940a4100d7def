#include "Filter.h"

#include <string>
#include <vector>

#include "text/CodePage.h"
#include "text/GbkText.h"

namespace {

// The stage items are not looked for themselves: a title names its grade,
// not its stage.
const std::vector<std::string>& StageKeywords(int stage) {
  static const std::vector<std::vector<std::string>> keywords = [] {
    std::vector<std::vector<std::string>> k(4);
    for (const char* w : {"一年级", "二年级", "三年级", "四年级", "五年级", "六年级"}) k[1].push_back(gbk::Literal(w));
    for (const char* w : {"七年级", "八年级", "九年级"}) k[2].push_back(gbk::Literal(w));
    for (const char* w : {"普高", "高中"}) k[3].push_back(gbk::Literal(w));
    return k;
  }();
  static const std::vector<std::string> none;
  return stage >= 1 && stage <= 3 ? keywords[static_cast<std::size_t>(stage)] : none;
}

bool PassesStage(std::string_view title, int stage) {
  const auto& keywords = StageKeywords(stage);
  if (keywords.empty()) return true;
  for (const std::string& k : keywords)
    if (gbk::Contains(title, k)) return true;
  return false;
}

// Item texts longer than this are cut, as the filter has always done; no
// item comes near it.
constexpr std::size_t MaxItemBytes = 255;

}  // namespace

std::vector<int> FilterBooks(const TBookTable& books, const TFilterSelection& selection) {
  const std::string_view subject = std::string_view(selection.SubjectText).substr(0, MaxItemBytes);
  const std::string_view edition = std::string_view(selection.EditionText).substr(0, MaxItemBytes);

  std::vector<int> passed;
  for (int k = 1; k <= books.BookCount; ++k) {
    const TBookInfo& book = books[k];
    if (!PassesStage(book.Title.View(), selection.Stage)) continue;
    if (selection.Subject > 0 && !gbk::Contains(book.Title.View(), subject)) continue;
    if (selection.Edition > 0 && !gbk::Contains(book.Edition.View(), edition)) continue;
    passed.push_back(k);
  }
  return passed;
}
