#include "FindCommands.h"

#include <algorithm>

#include "text/CodePage.h"

void TFindCommands::Show() { s_.View.ShowFindLine(); }

void TFindCommands::Hide() { s_.View.HideFindLine(); }

void TFindCommands::Find(TFindStep step) {
  const std::string text = s_.View.FindText();
  if (!s_.View.FindLineShown() || text.empty()) {
    if (step != TFindStep::Here) Show();
    s_.View.SetFoundText("");
    return;
  }
  // Titles are GBK with "?" for a character GBK lacks, and so becomes the
  // text looked for.
  const std::vector<int> found =
      FindBooks(*s_.Books, catalogue_.CurrentSelection(), gbk::FromUtf8(text).value_or(std::string()));
  // The rows are what the three lists select; the found books among them.
  std::vector<int> rows;
  for (int row = 1; row < s_.View.RowCount(); ++row)
    if (const auto record = s_.RecordOfRow(row); record && std::binary_search(found.begin(), found.end(), *record))
      rows.push_back(row);
  const int current = s_.View.CurrentRow();
  const int row = FoundRow(rows, current, step);
  if (row == 0) {
    s_.View.SetFoundText("没有找到");
    return;
  }
  const auto at = std::lower_bound(rows.begin(), rows.end(), row);
  s_.View.SetFoundText(std::to_string(at - rows.begin() + 1) + "/" + std::to_string(rows.size()));
  // As a move of the current row by the keyboard: the book's first page;
  // the current row's too when the preview shows another book.
  if (row == current && preview_.Shown() == s_.RecordOfRow(row)) return;
  if (row != current) s_.View.GoToRow(row);
  preview_.Preview();
}
