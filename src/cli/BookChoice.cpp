#include "BookChoice.h"

#include <map>

#include "catalogue/CatalogueView.h"
#include "catalogue/FilterItems.h"
#include "text/CodePage.h"
#include "text/GbkText.h"
#include "text/TextToInt.h"

namespace cli {
namespace {

// Takes the rows the filter writes, as the window's list would show them.
class TRowCollector final : public TCatalogueView {
 public:
  void SetCell(int column, int row, std::string_view text) override {
    if (column == IndexColumn) indexByRow_[row] = TextToInt(text, 0);
  }
  void SetRowCount(int rows) override { rows_ = rows; }
  void SetStatusText(int, std::string_view) override {}
  void RepaintStatus() override {}

  std::vector<int> Indices() const {
    std::vector<int> indices;
    for (const auto& [row, index] : indexByRow_)
      if (row >= 1 && row < rows_) indices.push_back(index);
    return indices;
  }

 private:
  std::map<int, int> indexByRow_;
  int rows_ = 0;
};

std::string ItemText(std::span<const std::string_view> items, int item) {
  return gbk::Literal(items[static_cast<std::size_t>(item)]);
}

}  // namespace

std::optional<int> ItemNamed(std::span<const std::string_view> items, std::string_view name) {
  for (std::size_t i = 0; i < items.size(); ++i)
    if (items[i] == name) return static_cast<int>(i);
  return std::nullopt;
}

TFilterSelection SelectItems(int stage, int subject, int edition) {
  TFilterSelection selection;
  selection.Stage = stage;
  selection.Subject = subject;
  selection.SubjectText = ItemText(filter_items::Subjects(), subject);
  selection.Edition = edition;
  selection.EditionText = ItemText(filter_items::Editions(), edition);
  return selection;
}

std::vector<int> ChooseBooks(const TBookTable& books, const TBookQuery& query) {
  TRowCollector rows;
  FilterBooks(books, query.Filter, rows);
  std::vector<int> chosen = rows.Indices();
  if (!query.Search.empty())
    std::erase_if(chosen, [&](int n) { return !gbk::Contains(books[n].Title.View(), query.Search); });
  return chosen;
}

}  // namespace cli
