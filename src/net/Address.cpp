/*
 * Compares and completes addresses through libcurl's URL parser. Each address has its blanks
 * encoded before parsing, and one that doesn't parse yields an empty string or false, not an
 * exception.
 */
#include <curl/curl.h>

#include <memory>
#include <optional>

#include "Transfer.h"

namespace net {
namespace {

struct UrlFree {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

std::string Part(CURLU* url, CURLUPart part, unsigned flags) {
  char* text = nullptr;
  if (curl_url_get(url, part, &text, flags) != CURLUE_OK) return {};
  // libcurl allocated the text, so it is copied before curl_free releases it.
  std::string value(text);
  curl_free(text);
  return value;
}

// "host:port" in lower case, the port spelt out even when it is the
// scheme's default; nullopt for what is no URL.
std::optional<std::string> ServerOf(const std::string& address) {
  const std::unique_ptr<CURLU, UrlFree> url(curl_url());
  if (!url || curl_url_set(url.get(), CURLUPART_URL, EncodeBlanks(address).c_str(), 0) != CURLUE_OK)
    return std::nullopt;
  std::string host = Part(url.get(), CURLUPART_HOST, 0);
  for (char& c : host)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  // Spelling out the port makes an https address without one equal to the same host with :443.
  return host + ":" + Part(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
}

}  // namespace

std::string EncodeBlanks(const std::string& url) {
  std::string out;
  out.reserve(url.size());
  for (const char c : url) {
    if (c == ' ')
      out += "%20";
    else
      out += c;
  }
  return out;
}

bool SameServer(const std::string& a, const std::string& b) {
  const auto first = ServerOf(a);
  // Two unparsable addresses would compare equal as nullopt, so the first must hold a value.
  return first && first == ServerOf(b);
}

std::string ResolveAddress(const std::string& base, const std::string& reference) {
  const std::unique_ptr<CURLU, UrlFree> url(curl_url());
  // The base goes in first, because the second set resolves against it: path /a/b with reference c
  // gives /a/c.
  if (!url || curl_url_set(url.get(), CURLUPART_URL, EncodeBlanks(base).c_str(), 0) != CURLUE_OK ||
      curl_url_set(url.get(), CURLUPART_URL, EncodeBlanks(reference).c_str(), 0) != CURLUE_OK)
    return {};
  return Part(url.get(), CURLUPART_URL, 0);
}

}  // namespace net
