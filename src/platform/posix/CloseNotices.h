#pragma once
// OpenSSL's side of TCloseNotifyWatch: each connection keeps a record of
// whether its peer sent close_notify.

typedef struct ssl_ctx_st SSL_CTX;

namespace platform {

// Makes the connections of `context` keep the record.
void RecordCloseNotices(SSL_CTX* context);

}  // namespace platform
