/*
 * Gives fixed answers: never a console of its own, no waiting.
 */
#include "platform/ConsoleWindow.h"

namespace platform {

bool ConsoleOfItsOwn() { return false; }

void WaitForKeyPress() {}

}  // namespace platform
