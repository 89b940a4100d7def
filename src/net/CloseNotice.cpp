/*
 * Hangs a shared flag on a TLS connection when its handshake starts and sets it when the peer's
 * close_notify is read; copies of the pointer keep the flag alive after OpenSSL frees the
 * connection's own.
 */
#include "CloseNotice.h"

#include <openssl/ssl.h>

namespace net {
namespace {

void FreeNotice(void*, void* notice, CRYPTO_EX_DATA*, int, long, void*) { delete static_cast<TCloseNotice*>(notice); }

int NoticeIndex() {
  static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, FreeNotice);
  return index;
}

// For an alert, `value` holds the level above the low byte and the description in it: a warning
// close_notify is 0x100, which the mask turns into 0.
void OnTlsEvent(const SSL* ssl, int where, int value) {
  auto* notice = static_cast<TCloseNotice*>(SSL_get_ex_data(ssl, NoticeIndex()));
  if (where & SSL_CB_HANDSHAKE_START) {
    // A later handshake on the same connection keeps the first record, so copies already handed
    // out stay current.
    if (!notice)
      SSL_set_ex_data(const_cast<SSL*>(ssl), NoticeIndex(),
                      new TCloseNotice(std::make_shared<std::atomic<bool>>(false)));
  } else if ((where & SSL_CB_ALERT) && (where & SSL_CB_READ) && (value & 0xFF) == SSL_AD_CLOSE_NOTIFY && notice) {
    (*notice)->store(true);
  }
}

}  // namespace

void RecordCloseNotices(SSL_CTX* context) { SSL_CTX_set_info_callback(context, OnTlsEvent); }

TCloseNotice CloseNoticeOf(void* ssl) {
  if (!ssl) return nullptr;
  auto* notice = static_cast<TCloseNotice*>(SSL_get_ex_data(static_cast<SSL*>(ssl), NoticeIndex()));
  return notice ? *notice : nullptr;
}

}  // namespace net
