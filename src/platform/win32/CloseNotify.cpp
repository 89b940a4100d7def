#include "platform/CloseNotify.h"

namespace platform {

// Schannel in libcurl keeps no record to look at, and needs none: it fails
// a transfer whose connection ends without close_notify (CURLE_RECV_ERROR,
// "missing close_notify"). A transfer that ended without an error has had
// the notice, and one that ended with the connection otherwise is Cut.
void TCloseNotifyWatch::Watch(CURL*) {}

bool TCloseNotifyWatch::Received() const { return true; }

}  // namespace platform
