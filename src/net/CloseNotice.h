#pragma once
// Whether a TLS peer ended its connection with close_notify. For a body
// whose length nobody announced, that notice is the only proof that it is
// whole: libcurl takes a connection that simply ends as the body's end.

#include <atomic>
#include <memory>

typedef struct ssl_ctx_st SSL_CTX;

namespace net {

using TCloseNotice = std::shared_ptr<std::atomic<bool>>;

// Makes the connections of `context` record the notice.
void RecordCloseNotices(SSL_CTX* context);

// The record of a connection's `ssl` (an OpenSSL SSL*), still readable once
// the connection is gone; null for a connection that keeps no record.
TCloseNotice CloseNoticeOf(void* ssl);

}  // namespace net
