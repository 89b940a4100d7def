/*
 * Holds the filter lists' texts and turns three picked positions into the selection that
 * FilterBooks takes. A position in an array is the item's index, so display order and filter
 * meaning hang together.
 */
#include "FilterItems.h"

#include <array>

#include "text/CodePage.h"

namespace filter_items {
namespace {

// FilterBooks picks its grade keywords by these positions, 1 to 3; reordering the items would pair
// a stage with another's grades.
constexpr std::array<std::string_view, 4> kStages = {"全部", "小学", "初中", "高中"};

constexpr std::array<std::string_view, 15> kSubjects = {"全部", "语文", "数学", "英语", "历史",
                                                        "物理", "化学", "生物", "地理", "信息",
                                                        "音乐", "美术", "体育", "科学", "活动手册"};

// "青岛版" stands twice on purpose: users look for it in two places of the
// list, and matching by text gives both the same result.
constexpr std::array<std::string_view, 56> kEditions = {
    "全部",       "统编版",     "人教版",   "北师大版",   "外研社版",   "闽教版",     "冀教版",     "苏教版",
    "青岛版",     "华东师大版", "辽师大版", "西南师大版", "重庆大学版", "清华大学版", "粤教粤人版", "粤教粤科版",
    "鲁教湘教版", "粤教版",     "北京版",   "沪教版",     "川教版",     "鄂教版",     "辽海版",     "湘少版",
    "冀少版",     "苏少版",     "湘文艺版", "华文社版",   "粤教花城版", "岭南美版",   "浙人美版",   "晋人版",
    "冀人版",     "冀美版",     "陕旅版",   "青岛版",     "赣美版",     "译林版",     "教科版",     "湘科版",
    "接力版",     "科普版",     "人音版",   "人美版",     "大象社版",   "人教鄂教版", "沪科教版",   "西泠印社版",
    "科学社版",   "未来社版",   "沪外教版", "地质社版",   "桂教版",     "培智学校",   "盲校",       "聋校"};

std::string ItemText(std::span<const std::string_view> items, int item) {
  // The sign is tested before the cast, which would make a negative index large. With 15 subjects,
  // 14 is the last valid item and 15 gives an empty text.
  if (item < 0 || static_cast<std::size_t>(item) >= items.size()) return {};
  return gbk::Literal(items[static_cast<std::size_t>(item)]);
}

}  // namespace

std::span<const std::string_view> Stages() { return kStages; }
std::span<const std::string_view> Subjects() { return kSubjects; }
std::span<const std::string_view> Editions() { return kEditions; }

// Selection(2, 2, 0) carries the text "数学" for the subject and "全部" for the edition; the latter is
// not searched for, since index 0 skips that test.
TFilterSelection Selection(int stage, int subject, int edition) {
  TFilterSelection selection;
  selection.Stage = stage;
  selection.Subject = subject;
  selection.SubjectText = ItemText(kSubjects, subject);
  selection.Edition = edition;
  selection.EditionText = ItemText(kEditions, edition);
  return selection;
}

}  // namespace filter_items
