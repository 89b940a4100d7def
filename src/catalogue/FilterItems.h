#pragma once
// The items of the three filter lists, in the order the user sees them, as
// UTF-8 text for display. Item 0 of each, "全部", switches its test off.

#include <span>
#include <string_view>

namespace filter_items {

std::span<const std::string_view> Stages();    // 年段
std::span<const std::string_view> Subjects();  // 科目
std::span<const std::string_view> Editions();  // 版本

}  // namespace filter_items
