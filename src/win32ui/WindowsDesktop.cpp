#include "WindowsDesktop.h"

#include <shellapi.h>

#include <cstring>
#include <string>

TOpenOutcome ShellOpenOutcome(INT_PTR result) {
  if (result > 32) return {TOpenEnd::Opened, {}};
  switch (result) {
    case SE_ERR_NOASSOC:
    case SE_ERR_ASSOCINCOMPLETE: return {TOpenEnd::NoProgram, {}};
    case ERROR_FILE_NOT_FOUND: return {TOpenEnd::Failed, "找不到文件"};
    case ERROR_PATH_NOT_FOUND: return {TOpenEnd::Failed, "找不到路径"};
    case SE_ERR_ACCESSDENIED: return {TOpenEnd::Failed, "拒绝访问"};
    case 0:
    case SE_ERR_OOM: return {TOpenEnd::Failed, "内存不足"};
    case SE_ERR_SHARE: return {TOpenEnd::Failed, "文件正被另一个程序使用"};
    case SE_ERR_DDETIMEOUT:
    case SE_ERR_DDEFAIL:
    case SE_ERR_DDEBUSY: return {TOpenEnd::Failed, "打开它的程序没有应答"};
    case SE_ERR_DLLNOTFOUND: return {TOpenEnd::Failed, "缺少打开它所需的程序库"};
    default: return {TOpenEnd::Failed, "打开失败（代码 " + std::to_string(result) + "）"};
  }
}

TOpenOutcome OpenWithShell(HWND owner, const std::filesystem::path& path) {
  const std::wstring file = path.wstring();
  return ShellOpenOutcome(
      reinterpret_cast<INT_PTR>(ShellExecuteW(owner, L"open", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL)));
}

bool ShowInExplorer(HWND owner, const std::filesystem::path& file) {
  const std::wstring arguments = L"/select,\"" + file.wstring() + L"\"";
  return reinterpret_cast<INT_PTR>(
             ShellExecuteW(owner, L"open", L"explorer.exe", arguments.c_str(), nullptr, SW_SHOWNORMAL)) > 32;
}

void CopyToClipboard(HWND owner, const std::wstring& text) {
  if (!OpenClipboard(owner)) return;
  EmptyClipboard();
  const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
  if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
    std::memcpy(GlobalLock(memory), text.c_str(), bytes);
    GlobalUnlock(memory);
    if (!SetClipboardData(CF_UNICODETEXT, memory)) GlobalFree(memory);
  }
  CloseClipboard();
}

TScreenRect StartingWorkArea() {
  MONITORINFO monitor{};
  monitor.cbSize = sizeof(monitor);
  POINT pointer{};
  GetCursorPos(&pointer);
  GetMonitorInfoW(MonitorFromPoint(pointer, MONITOR_DEFAULTTOPRIMARY), &monitor);
  const RECT& work = monitor.rcWork;
  return {work.left, work.top, work.right - work.left, work.bottom - work.top};
}
