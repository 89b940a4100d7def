#pragma once
// Whether a TLS peer ended its connection with close_notify. For a body
// whose length nobody announced, that notice is the only proof that it is
// whole: libcurl takes a connection that simply ends as the body's end.

#include <curl/curl.h>

#include <atomic>
#include <memory>

namespace platform {

class TCloseNotifyWatch {
 public:
  // Watches the connection that the reply `easy` is now receiving came on.
  void Watch(CURL* easy);
  // Asked once the transfer has ended without a transport error: whether
  // that connection ended with close_notify.
  bool Received() const;

 private:
  // Linux: OpenSSL's record for the connection, still readable once the
  // connection is gone; null for a connection that keeps none.
  std::shared_ptr<std::atomic<bool>> notice_;
};

}  // namespace platform
