#pragma once
// The items of the three filter lists, in the order the user sees them, as
// UTF-8 text for display. Item 0 of each, "全部", switches its test off.

#include <span>
#include <string_view>

#include "Filter.h"

namespace filter_items {

std::span<const std::string_view> Stages();    // 年段
std::span<const std::string_view> Subjects();  // 科目
std::span<const std::string_view> Editions();  // 版本

// The selection a window makes with these items of its three lists: the
// indices, and the subject's and the edition's texts in GBK. An index
// beyond its list selects by an empty text.
TFilterSelection Selection(int stage, int subject, int edition);

}  // namespace filter_items
