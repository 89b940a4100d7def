#pragma once
// The program's one report of an error that ends a handler: a message box
// with an error icon, one OK button, the application title as caption and the
// error's text; then the program goes on with its next message.

#include <QString>
#include <exception>
#include <functional>
#include <string_view>

namespace error_report {

// Shows the report for an exception that left a handler.
void Show(const std::exception& error);
void ShowUnknown();

// Shows a text of the program's own, written as it should read, in the same
// kind of box: with the error icon for what stops the program, with the
// warning icon for what the user has to see to.
enum class TBoxIcon { Error, Warning };
void Tell(const QString& text, TBoxIcon icon);

// Replaces the message box, e.g. by a recorder in a test. An empty handler
// brings the box back.
using THandler = std::function<void(const QString& caption, const QString& text)>;
void SetHandler(THandler handler);

// Runs a handler; an exception that leaves it ends it there and is reported.
// Returns false when that happened.
bool Guard(const std::function<void()>& handler);

}  // namespace error_report
