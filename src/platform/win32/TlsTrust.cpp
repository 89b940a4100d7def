#include "platform/TlsTrust.h"

namespace platform {

void UseTlsTrust(CURL* easy, const std::filesystem::path& caBundle) {
  curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr);
  if (caBundle.empty()) {
    // Schannel verifies against the system's store by itself and, with no
    // option to relax it, checks every certificate of the chain for
    // revocation.
    curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
    curl_easy_setopt(easy, CURLOPT_SSL_OPTIONS, 0L);
    return;
  }
  // libcurl is built to take file names as UTF-8, so a program folder with
  // Chinese characters in its name works whatever the system's code page.
  const std::u8string name = caBundle.u8string();
  curl_easy_setopt(easy, CURLOPT_CAINFO, reinterpret_cast<const char*>(name.c_str()));
  curl_easy_setopt(easy, CURLOPT_SSL_OPTIONS, static_cast<long>(CURLSSLOPT_REVOKE_BEST_EFFORT));
}

}  // namespace platform
