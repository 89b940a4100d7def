/*
 * Sets up one libcurl share handle for connections, TLS sessions and DNS entries, with a mutex for
 * each kind of data, so threads using different kinds do not block each other.
 */
#include "ConnectionShare.h"

#include <curl/curl.h>

#include <array>
#include <mutex>
#include <new>

namespace net {

// One lock per kind of data libcurl shares.
struct TConnectionShare::Locks {
  std::array<std::mutex, CURL_LOCK_DATA_LAST> byData;
};

namespace {

void LockData(CURL*, curl_lock_data data, curl_lock_access, void* locks) {
  static_cast<TConnectionShare::Locks*>(locks)->byData.at(data).lock();
}

void UnlockData(CURL*, curl_lock_data data, void* locks) {
  static_cast<TConnectionShare::Locks*>(locks)->byData.at(data).unlock();
}

}  // namespace

TConnectionShare::TConnectionShare() : locks_(std::make_unique<Locks>()), share_(curl_share_init()) {
  if (!share_) throw std::bad_alloc();
  // The callbacks and their locks are in place before any data is shared, since libcurl relies on
  // them from then on.
  curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, LockData);
  curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, UnlockData);
  curl_share_setopt(share_, CURLSHOPT_USERDATA, locks_.get());
  curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_CONNECT);
  curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
  curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
}

// Cleanup itself calls the lock callbacks, so it must run while locks_ exists; members are
// destroyed only after this body.
TConnectionShare::~TConnectionShare() { curl_share_cleanup(share_); }

}  // namespace net
