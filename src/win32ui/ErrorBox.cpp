#include "ErrorBox.h"

#include "WideText.h"

namespace error_box {
namespace {

HWND owner = nullptr;

}  // namespace

std::string MessageText(std::string_view utf8Message) {
  std::string text(utf8Message);
  // A character outside ASCII ends in a byte above 0x7F, which sorts above
  // "." as the character itself does.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  return text;
}

void SetOwner(HWND window) { owner = window; }

void Tell(std::string_view utf8Text, TBoxIcon icon) {
  const std::wstring caption = wide_text::FromUtf8(ApplicationTitle);
  const std::wstring text = wide_text::FromUtf8(utf8Text);
  MessageBoxW(owner, text.c_str(), caption.c_str(),
              MB_OK | (icon == TBoxIcon::Warning ? MB_ICONWARNING : MB_ICONERROR));
}

bool Guard(const std::function<void()>& handler) {
  try {
    handler();
    return true;
  } catch (const std::exception& error) {
    Tell(MessageText(error.what()), TBoxIcon::Error);
  } catch (...) {
    Tell(MessageText("未知错误"), TBoxIcon::Error);
  }
  return false;
}

}  // namespace error_box
