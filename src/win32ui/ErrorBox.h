#pragma once
// The program's one report of an error that ends a handler: a message box
// with an error icon, one OK button, the application title as caption and
// the error's text; then the program goes on with its next message.

#include <windows.h>

#include <exception>
#include <functional>
#include <string>
#include <string_view>

namespace error_box {

// The window the boxes belong to; none before it exists.
void SetOwner(HWND owner);

enum class TBoxIcon { Error, Warning };
// Shows a text of the program's own (UTF-8), written as it should read.
void Tell(std::string_view utf8Text, TBoxIcon icon);

// Runs a handler; an exception that leaves it ends it there and is shown.
// Returns false when that happened.
bool Guard(const std::function<void()>& handler);

}  // namespace error_box
