/*
 * Looks for a reason to let the start go ahead, and refuses only root with neither variable
 * lifting the sandbox.
 */
#include "RootStart.h"

#include <sstream>

namespace root_start {

bool SandboxRefusesRoot(bool root, const TVariable& variable) {
  if (!root || variable("QTWEBENGINE_DISABLE_SANDBOX")) return false;
  std::istringstream flags(variable("QTWEBENGINE_CHROMIUM_FLAGS").value_or(""));
  for (std::string flag; flags >> flag;)
    if (flag == "--no-sandbox") return false;
  return true;
}

}  // namespace root_start
