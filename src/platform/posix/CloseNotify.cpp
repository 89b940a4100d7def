/*
 * Carries one flag per TLS connection from OpenSSL's callback to the transfer that asks for it.
 * OnTlsEvent creates the flag when a handshake starts and sets it when the peer's alert arrives.
 * Watch has to copy the shared pointer while the connection still exists; Received can then read
 * the flag after OpenSSL has freed its own copy.
 */
#include "platform/CloseNotify.h"

#include <openssl/ssl.h>

#include "CloseNotices.h"

namespace platform {
namespace {

using TNotice = std::shared_ptr<std::atomic<bool>>;

void FreeNotice(void*, void* notice, CRYPTO_EX_DATA*, int, long, void*) { delete static_cast<TNotice*>(notice); }

int NoticeIndex() {
  static const int index = SSL_get_ex_new_index(0, nullptr, nullptr, nullptr, FreeNotice);
  return index;
}

// An alert's value holds its level above its number: close_notify at warning level is 0x0100, and
// the mask leaves 0.
void OnTlsEvent(const SSL* ssl, int where, int value) {
  auto* notice = static_cast<TNotice*>(SSL_get_ex_data(ssl, NoticeIndex()));
  if (where & SSL_CB_HANDSHAKE_START) {
    if (!notice)
      SSL_set_ex_data(const_cast<SSL*>(ssl), NoticeIndex(), new TNotice(std::make_shared<std::atomic<bool>>(false)));
  } else if ((where & SSL_CB_ALERT) && (where & SSL_CB_READ) && (value & 0xFF) == SSL_AD_CLOSE_NOTIFY && notice) {
    (*notice)->store(true);
  }
}

}  // namespace

void RecordCloseNotices(SSL_CTX* context) { SSL_CTX_set_info_callback(context, OnTlsEvent); }

void TCloseNotifyWatch::Watch(CURL* easy) {
  // Dropped first, so a connection without a record never answers with an earlier one's.
  notice_ = nullptr;
  const curl_tlssessioninfo* session = nullptr;
  if (curl_easy_getinfo(easy, CURLINFO_TLS_SSL_PTR, &session) != CURLE_OK || !session ||
      session->backend != CURLSSLBACKEND_OPENSSL || !session->internals)
    return;
  auto* notice = static_cast<TNotice*>(SSL_get_ex_data(static_cast<SSL*>(session->internals), NoticeIndex()));
  if (notice) notice_ = *notice;
}

bool TCloseNotifyWatch::Received() const { return notice_ && notice_->load(); }

}  // namespace platform
