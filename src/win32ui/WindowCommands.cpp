#include "WindowCommands.h"

#include "WideText.h"

TWindowCommand KeyCommand(WPARAM key, bool control, bool shift, TKeyPlace place) {
  if (place == TKeyPlace::FindLine && key == VK_ESCAPE) return TWindowCommand::HideFind;
  if (place == TKeyPlace::FindLine && key == VK_RETURN)
    return shift ? TWindowCommand::FindPrevious : TWindowCommand::FindNext;
  const bool inList = place == TKeyPlace::List;
  switch (key) {
    case VK_TAB:
      if (control) return TWindowCommand::None;
      return shift ? TWindowCommand::PreviousControl : TWindowCommand::NextControl;
    case 'F': return control ? TWindowCommand::ShowFind : TWindowCommand::None;
    case VK_F3: return shift ? TWindowCommand::FindPrevious : TWindowCommand::FindNext;
    case VK_F5: return TWindowCommand::Refresh;
    case VK_SPACE: return inList && !control ? TWindowCommand::ToggleTick : TWindowCommand::None;
    case 'A':
      if (control && shift) return TWindowCommand::ClearTicks;
      return control && inList ? TWindowCommand::TickAllListed : TWindowCommand::None;
    case 'O': return control ? TWindowCommand::Open : TWindowCommand::None;
    case 'E': return control ? TWindowCommand::OpenBooksFolder : TWindowCommand::None;
    case 'C': return control && inList ? TWindowCommand::CopyAddress : TWindowCommand::None;
    default: return TWindowCommand::None;
  }
}

int StepInCycle(int count, int current, bool backwards) {
  if (count <= 0) return -1;
  if (current < 0 || current >= count) return backwards ? count - 1 : 0;
  return (current + (backwards ? count - 1 : 1)) % count;
}

void RunCommand(TBookWindow& logic, TWindowCommand command, int row) {
  switch (command) {
    case TWindowCommand::None:
    case TWindowCommand::NextControl:
    case TWindowCommand::PreviousControl: return;
    case TWindowCommand::ToggleTick: return logic.ToggleTick(row);
    case TWindowCommand::TickAllListed: return logic.TickAllListed();
    case TWindowCommand::ClearTicks: return logic.ClearTicks();
    case TWindowCommand::Open: return logic.btnOpenClick();
    case TWindowCommand::ShowFind: return logic.ShowFind();
    case TWindowCommand::FindNext: return logic.FindInTitles(TFindStep::Next);
    case TWindowCommand::FindPrevious: return logic.FindInTitles(TFindStep::Previous);
    case TWindowCommand::HideFind: return logic.HideFind();
    case TWindowCommand::OpenBooksFolder: return logic.OpenBooksFolder(row);
    case TWindowCommand::CopyAddress: return logic.CopyAddress(row);
    case TWindowCommand::Refresh: return logic.RefreshCatalogue();
  }
}

TWindowCommand ChooseFromBookMenu(HWND owner, POINT screen, const TBookMenu& menu) {
  HMENU popup = CreatePopupMenu();
  auto add = [&](TWindowCommand command, const char* text, bool enabled) {
    AppendMenuW(popup, MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED), static_cast<UINT_PTR>(command),
                wide_text::FromUtf8(text).c_str());
  };
  auto separator = [&] { AppendMenuW(popup, MF_SEPARATOR, 0, nullptr); };
  AppendMenuW(popup, MF_STRING | MF_GRAYED, 0, wide_text::FromUtf8(menu.TickedCount).c_str());
  separator();
  add(TWindowCommand::ToggleTick, "勾选/取消勾选这本书\t空格", menu.HasBook);
  add(TWindowCommand::TickAllListed, "勾选列表中的全部书\tCtrl+A", true);
  add(TWindowCommand::ClearTicks, "清除全部勾选\tCtrl+Shift+A", menu.HasTicks);
  separator();
  add(TWindowCommand::Open, "打开（有勾选时下载勾选的书）\tCtrl+O", true);
  add(TWindowCommand::ShowFind, "查找书名\tCtrl+F", true);
  add(TWindowCommand::FindNext, "查找下一本\tF3", true);
  add(TWindowCommand::FindPrevious, "查找上一本\tShift+F3", true);
  separator();
  add(TWindowCommand::OpenBooksFolder, "打开书籍文件夹\tCtrl+E", true);
  add(TWindowCommand::CopyAddress, "复制下载地址\tCtrl+C", menu.HasBook);
  separator();
  add(TWindowCommand::Refresh, "更新书目\tF5", true);
  const auto chosen =
      static_cast<UINT>(TrackPopupMenu(popup, TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y, 0, owner, nullptr));
  DestroyMenu(popup);
  return chosen == 0 ? TWindowCommand::None : static_cast<TWindowCommand>(chosen);
}
