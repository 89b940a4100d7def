#include "FetchUrl.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <chrono>
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <optional>

#include "files/AtomicFile.h"
#include "text/CodePage.h"

namespace net {
namespace {

constexpr const char* kUserAgent =
    "Mozilla/5.0 (Windows NT 6.1; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/95.0.4638.69 Safari/537.36";
constexpr long kMaxRedirects = 10;
// libcurl reads this much at a time; the caller still sees blocks of at most
// ReadBlockSize. Small reads cost a third of the throughput on a fast link.
constexpr long kReceiveBufferSize = 64 * 1024;
// The file is written in pieces of this size rather than block by block.
constexpr std::size_t kWriteChunk = 1024 * 1024;
// The window handles its events this often while a transfer runs, whether
// data flows or not. Pumping after every block instead lets the window's
// repaints, not the network, set the pace of a download.
constexpr std::chrono::milliseconds kPumpInterval{20};

struct CurlGlobal {
  CurlGlobal() { curl_global_init(CURL_GLOBAL_DEFAULT); }
  ~CurlGlobal() { curl_global_cleanup(); }
};

void EnsureCurlGlobal() { static CurlGlobal global; }

// Collects the body: in memory for text, or in memory until it is long
// enough to be written and then straight into the temporary file, so a
// large download needs no more memory than a small one.
class BodySink {
 public:
  BodySink(std::filesystem::path fileName, const TFetchHooks& hooks, std::size_t padding = 0)
      : fileName_(std::move(fileName)), hooks_(hooks), padding_(padding) {}

  bool Append(const char* data, std::size_t size) {
    lastActivity_ = std::chrono::steady_clock::now();
    try {
      while (size > 0) {
        const std::size_t block = std::min(size, ReadBlockSize);
        Store(data, block);
        total_ += block;
        if (hooks_.Progress) hooks_.Progress(total_);
        data += block;
        size -= block;
      }
      return true;
    } catch (...) {
      error_ = std::current_exception();
      return false;
    }
  }

  void Expect(std::uint64_t size) {
    if (fileName_.empty())
      memory_.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(size, 1u << 30)) + padding_);
  }
  void Touch() { lastActivity_ = std::chrono::steady_clock::now(); }
  void Excuse(std::chrono::steady_clock::duration d) { lastActivity_ += d; }
  std::chrono::steady_clock::duration Quiet() const { return std::chrono::steady_clock::now() - lastActivity_; }
  std::uint64_t Total() const { return total_; }
  std::string& Memory() { return memory_; }
  std::exception_ptr Error() const { return error_; }

  void CommitFile() {
    if (!file_) return;
    Flush();
    file_->Commit();
  }

 private:
  void Store(const char* data, std::size_t size) {
    if (fileName_.empty()) {
      memory_.append(data, size);
      return;
    }
    // Held in memory until the body is long enough to be written at all;
    // from then on in pieces of kWriteChunk.
    memory_.append(data, size);
    if (!file_ && memory_.size() < MinFileBody) return;
    if (!file_) file_.emplace(fileName_);
    if (memory_.size() >= kWriteChunk) Flush();
  }

  void Flush() {
    file_->Write(memory_.data(), memory_.size());
    memory_.clear();
  }

  std::filesystem::path fileName_;
  const TFetchHooks& hooks_;
  std::size_t padding_;
  std::string memory_;
  std::optional<TAtomicFile> file_;
  std::uint64_t total_ = 0;
  std::chrono::steady_clock::time_point lastActivity_ = std::chrono::steady_clock::now();
  std::exception_ptr error_;
};

struct WriteTarget {
  CURL* easy;
  BodySink* sink;
};

std::size_t OnWrite(char* data, std::size_t size, std::size_t count, void* user) {
  auto* target = static_cast<WriteTarget*>(user);
  BodySink* sink = target->sink;
  if (sink->Total() == 0) {
    // Room for the whole body at once: growing a buffer of megabytes step by
    // step costs more than receiving it.
    curl_off_t length = -1;
    if (curl_easy_getinfo(target->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK && length > 0)
      sink->Expect(static_cast<std::uint64_t>(length));
  }
  return sink->Append(data, size * count) ? size * count : 0;
}

std::size_t OnHeader(char*, std::size_t size, std::size_t count, void* user) {
  static_cast<BodySink*>(user)->Touch();
  return size * count;
}

struct StoreDeleter {
  void operator()(X509_STORE* s) const { X509_STORE_free(s); }
};
using StorePtr = std::unique_ptr<X509_STORE, StoreDeleter>;

// The system's certificates, where OpenSSL looks for them. Its hashed folder
// is read one certificate at a time as a connection needs it; reading the
// whole bundle file up front makes the first fetch twice as slow.
bool AddSystemCertificates(X509_STORE* store) {
  if (const char* file = std::getenv(X509_get_default_cert_file_env()))
    if (X509_STORE_load_file(store, file) != 1) return false;
  const char* dir = std::getenv(X509_get_default_cert_dir_env());
  if (!dir) dir = X509_get_default_cert_dir();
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

// Reading the system's certificates takes longer than fetching a small file,
// so every connection shares one store, built on first use.
X509_STORE* TrustStore(const std::filesystem::path& extraBundle) {
  static std::mutex mutex;
  static std::map<std::filesystem::path, StorePtr> stores;
  std::lock_guard lock(mutex);
  StorePtr& store = stores[extraBundle];
  if (!store) store = BuildTrustStore(extraBundle);
  return store.get();
}

CURLcode UseTrustStore(CURL*, void* sslContext, void* store) {
  if (!store) return CURLE_SSL_CACERT_BADFILE;
  SSL_CTX_set1_cert_store(static_cast<SSL_CTX*>(sslContext), static_cast<X509_STORE*>(store));
  return CURLE_OK;
}

struct EasyDeleter {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct MultiDeleter {
  void operator()(CURLM* m) const { curl_multi_cleanup(m); }
};
struct ListDeleter {
  void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// Runs the transfer to its end and says whether the whole body arrived.
bool Transfer(const std::string& url, BodySink& sink, const TFetchSettings& settings, const TFetchHooks& hooks) {
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  std::unique_ptr<CURLM, MultiDeleter> multi(curl_multi_init());
  std::unique_ptr<curl_slist, ListDeleter> headers(curl_slist_append(nullptr, "Accept: */*"));
  if (!easy || !multi || !headers) return false;

  CURL* e = easy.get();
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(e, CURLOPT_USERAGENT, kUserAgent);
  curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers.get());
  curl_easy_setopt(e, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_BUFFERSIZE, kReceiveBufferSize);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, static_cast<long>(settings.ConnectTimeout.count()));
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &sink);
  WriteTarget target{e, &sink};
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnWrite);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &target);
  // The connection verifies against the shared store alone; libcurl loads
  // no certificates of its own.
  curl_easy_setopt(e, CURLOPT_CAINFO, nullptr);
  curl_easy_setopt(e, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, UseTrustStore);
  curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, TrustStore(settings.ExtraCaBundle));

  if (curl_multi_add_handle(multi.get(), e) != CURLM_OK) return false;
  int running = 1;
  auto lastPump = std::chrono::steady_clock::now();
  while (running > 0) {
    if (curl_multi_perform(multi.get(), &running) != CURLM_OK) break;
    if (running > 0) curl_multi_poll(multi.get(), nullptr, 0, static_cast<int>(kPumpInterval.count()), nullptr);
    // Outside any libcurl callback, so a handler may start a fetch of its own.
    // Time spent in such handlers (a whole nested download, say) is not the
    // server's silence.
    const auto now = std::chrono::steady_clock::now();
    if (hooks.Pump && now - lastPump >= kPumpInterval) {
      hooks.Pump();
      lastPump = std::chrono::steady_clock::now();
      sink.Excuse(lastPump - now);
    }
    // libcurl's low-speed limit averages over several seconds; what the user
    // waits on is plain silence.
    if (running > 0 && sink.Quiet() > settings.StallTimeout) {
      curl_multi_remove_handle(multi.get(), e);
      return false;
    }
  }

  CURLcode result = CURLE_FAILED_INIT;
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(multi.get(), &queued))
    if (message->msg == CURLMSG_DONE && message->easy_handle == e) result = message->data.result;
  curl_multi_remove_handle(multi.get(), e);
  return result == CURLE_OK;
}

}  // namespace

void FetchUrl(const std::string& Url, const std::filesystem::path& FileName, std::string& Text,
              const TFetchSettings& settings, const TFetchHooks& hooks) {
  EnsureCurlGlobal();
  BodySink sink(FileName, hooks);
  const bool complete = Transfer(Url, sink, settings, hooks);
  if (sink.Error()) std::rethrow_exception(sink.Error());

  if (!FileName.empty()) {
    Text = std::to_string(complete ? sink.Total() : 0);
    if (complete) sink.CommitFile();
    return;
  }
  if (!complete) {
    Text.clear();
    return;
  }
  // A body that is not UTF-8 stays as it came.
  gbk::FromUtf8InPlace(sink.Memory());
  Text = std::move(sink.Memory());
}

std::optional<std::string> FetchBody(const std::string& Url, std::size_t padding, const TFetchSettings& settings,
                                     const TFetchHooks& hooks) {
  EnsureCurlGlobal();
  BodySink sink({}, hooks, padding);
  const bool complete = Transfer(Url, sink, settings, hooks);
  if (!complete) return std::nullopt;
  std::string body = std::move(sink.Memory());
  body.reserve(body.size() + padding);
  return body;
}

}  // namespace net
