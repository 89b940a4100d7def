#include "FetchUrl.h"

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

#include "files/AtomicFile.h"
#include "text/CodePage.h"

namespace net {
namespace {

constexpr const char* kUserAgent =
    "Mozilla/5.0 (Windows NT 6.1; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
    "Chrome/95.0.4638.69 Safari/537.36";
constexpr long kMaxRedirects = 10;
constexpr int kPumpIntervalMs = 50;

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
  BodySink(std::filesystem::path fileName, const TFetchHooks& hooks) : fileName_(std::move(fileName)), hooks_(hooks) {}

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

  void Touch() { lastActivity_ = std::chrono::steady_clock::now(); }
  void Excuse(std::chrono::steady_clock::duration d) { lastActivity_ += d; }
  std::chrono::steady_clock::duration Quiet() const { return std::chrono::steady_clock::now() - lastActivity_; }
  std::uint64_t Total() const { return total_; }
  std::string& Memory() { return memory_; }
  std::exception_ptr Error() const { return error_; }

  void CommitFile() {
    if (file_) file_->Commit();
  }

 private:
  void Store(const char* data, std::size_t size) {
    if (fileName_.empty()) {
      memory_.append(data, size);
      return;
    }
    if (!file_) {
      memory_.append(data, size);
      if (memory_.size() < MinFileBody) return;
      file_.emplace(fileName_);
      file_->Write(memory_.data(), memory_.size());
      memory_.clear();
      memory_.shrink_to_fit();
      return;
    }
    file_->Write(data, size);
  }

  std::filesystem::path fileName_;
  const TFetchHooks& hooks_;
  std::string memory_;
  std::optional<TAtomicFile> file_;
  std::uint64_t total_ = 0;
  std::chrono::steady_clock::time_point lastActivity_ = std::chrono::steady_clock::now();
  std::exception_ptr error_;
};

std::size_t OnWrite(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<BodySink*>(user);
  return sink->Append(data, size * count) ? size * count : 0;
}

std::size_t OnHeader(char*, std::size_t size, std::size_t count, void* user) {
  static_cast<BodySink*>(user)->Touch();
  return size * count;
}

// Adds the extra certificates to the store the connection verifies against,
// so they are trusted besides, not instead of, the system's.
CURLcode AddExtraCertificates(CURL*, void* sslContext, void* user) {
  const auto* bundle = static_cast<const std::filesystem::path*>(user);
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_file(bundle->c_str(), "r"), BIO_free);
  if (!bio) return CURLE_SSL_CACERT_BADFILE;
  X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
  int added = 0;
  while (X509* cert = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
    if (X509_STORE_add_cert(store, cert) == 1) ++added;
    X509_free(cert);
  }
  ERR_clear_error();
  return added > 0 ? CURLE_OK : CURLE_SSL_CACERT_BADFILE;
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
  curl_easy_setopt(e, CURLOPT_BUFFERSIZE, static_cast<long>(ReadBlockSize));
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, static_cast<long>(settings.ConnectTimeout.count()));
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, &sink);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, OnWrite);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, &sink);
  if (!settings.ExtraCaBundle.empty()) {
    curl_easy_setopt(e, CURLOPT_SSL_CTX_FUNCTION, AddExtraCertificates);
    curl_easy_setopt(e, CURLOPT_SSL_CTX_DATA, &settings.ExtraCaBundle);
  }

  if (curl_multi_add_handle(multi.get(), e) != CURLM_OK) return false;
  int running = 1;
  while (running > 0) {
    if (curl_multi_perform(multi.get(), &running) != CURLM_OK) break;
    if (running > 0) curl_multi_poll(multi.get(), nullptr, 0, kPumpIntervalMs, nullptr);
    // Outside any libcurl callback, so a handler may start a fetch of its own.
    // Time spent in such handlers (a whole nested download, say) is not the
    // server's silence.
    if (hooks.Pump) {
      const auto pumpStart = std::chrono::steady_clock::now();
      hooks.Pump();
      sink.Excuse(std::chrono::steady_clock::now() - pumpStart);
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
  auto converted = gbk::FromUtf8(sink.Memory());
  Text = converted ? std::move(*converted) : std::move(sink.Memory());
}

}  // namespace net
