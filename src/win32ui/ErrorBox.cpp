#include "ErrorBox.h"

#include "WideText.h"
#include "window/WindowTexts.h"

namespace error_box {
namespace {

HWND owner = nullptr;

}  // namespace

void SetOwner(HWND window) { owner = window; }

void Tell(std::string_view utf8Text, TBoxIcon icon) {
  const std::wstring caption = wide_text::FromUtf8(window_texts::ApplicationTitle);
  const std::wstring text = wide_text::FromUtf8(utf8Text);
  MessageBoxW(owner, text.c_str(), caption.c_str(),
              MB_OK | (icon == TBoxIcon::Warning ? MB_ICONWARNING : MB_ICONERROR));
}

bool Guard(const std::function<void()>& handler) {
  try {
    handler();
    return true;
  } catch (const std::exception& error) {
    Tell(window_texts::MessageText(error.what()), TBoxIcon::Error);
  } catch (...) {
    Tell(window_texts::MessageText("未知错误"), TBoxIcon::Error);
  }
  return false;
}

}  // namespace error_box
