#include "platform/TlsTrust.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>

#include "CloseNotices.h"

namespace platform {
namespace {

struct StoreDeleter {
  void operator()(X509_STORE* s) const { X509_STORE_free(s); }
};
using StorePtr = std::unique_ptr<X509_STORE, StoreDeleter>;

// The system's certificates, where OpenSSL looks for them. Its hashed folder
// is read one certificate at a time as a connection needs it; reading the
// whole bundle file up front makes the first fetch twice as slow.
bool AddSystemCertificates(X509_STORE* store) {
  // An empty variable is as good as none, as OpenSSL itself takes it.
  const char* file = std::getenv(X509_get_default_cert_file_env());
  if (file && *file && X509_STORE_load_file(store, file) != 1) return false;
  const char* dir = std::getenv(X509_get_default_cert_dir_env());
  if (!dir || !*dir) dir = X509_get_default_cert_dir();
  std::error_code ec;
  if (std::filesystem::is_directory(dir, ec)) return X509_STORE_load_path(store, dir) == 1;
  return X509_STORE_set_default_paths(store) == 1;
}

// The system's certificates and the extra bundle's, in one store. nullptr
// when the extra bundle holds no certificate.
StorePtr BuildTrustStore(const std::filesystem::path& extraBundle) {
  StorePtr store(X509_STORE_new());
  if (!store || !AddSystemCertificates(store.get())) return nullptr;
  if (extraBundle.empty()) return store;
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_file(extraBundle.c_str(), "r"), BIO_free);
  int added = 0;
  while (bio) {
    X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr);
    if (!cert) break;
    if (X509_STORE_add_cert(store.get(), cert) == 1) ++added;
    X509_free(cert);
  }
  ERR_clear_error();
  return added > 0 ? std::move(store) : nullptr;
}

X509_STORE* SharedStore(const std::filesystem::path& extraBundle) {
  static std::mutex mutex;
  static std::map<std::filesystem::path, StorePtr> stores;
  std::lock_guard lock(mutex);
  StorePtr& store = stores[extraBundle];
  if (!store) store = BuildTrustStore(extraBundle);
  return store.get();
}

CURLcode PrepareContext(CURL*, void* sslContext, void* store) {
  if (!store) return CURLE_SSL_CACERT_BADFILE;
  auto* context = static_cast<SSL_CTX*>(sslContext);
  SSL_CTX_set1_cert_store(context, static_cast<X509_STORE*>(store));
  RecordCloseNotices(context);
  return CURLE_OK;
}

}  // namespace

void UseTlsTrust(CURL* easy, const std::filesystem::path& caBundle) {
  curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
  curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, PrepareContext);
  curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, SharedStore(caBundle));
}

}  // namespace platform
