#pragma once
// The browser engine will not start for root with its sandbox on: it ends
// the whole program with one English line. The program says so itself, in
// Chinese, before that can happen. It never turns the sandbox off on its
// own: who runs it as root on purpose (a test in a container, say) turns
// it off from outside, with QTWEBENGINE_DISABLE_SANDBOX.

#include <functional>
#include <optional>
#include <string>

namespace root_start {

// An environment variable's value; none when it is not set.
using TVariable = std::function<std::optional<std::string>(const char* name)>;

// Whether the browser engine would refuse this start: the user is root and
// the sandbox is on. The engine takes it off when QTWEBENGINE_DISABLE_SANDBOX
// is set, whatever its value, or when QTWEBENGINE_CHROMIUM_FLAGS holds
// --no-sandbox.
bool SandboxRefusesRoot(bool root, const TVariable& variable);

// The box's text.
inline constexpr const char* RefusalText =
    "本程序不能以 root（系统管理员）身份运行：内置浏览器在 root "
    "身份下无法启用安全沙箱。请以普通用户身份登录桌面后再启动它。";

}  // namespace root_start
