/*
 * Turns header lines into a TReplyHead and judges what that head permits. Line starts a fresh head
 * at each status line, so after redirects or interim replies only the last one's fields remain.
 * Numbers that don't parse stay nullopt, and the TReplyHead methods treat them as not told.
 */
#include "ReplyHeadReader.h"

#include <curl/curl.h>

#include <cctype>
#include <optional>
#include <string>

namespace net {
namespace {

bool HasPrefixNoCase(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (std::size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(text[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

bool ContainsNoCase(std::string_view text, std::string_view part) {
  // Adding on the left keeps the unsigned sizes from wrapping when part is longer than text.
  for (std::size_t at = 0; at + part.size() <= text.size(); ++at)
    if (HasPrefixNoCase(text.substr(at), part)) return true;
  return false;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

std::optional<std::uint64_t> ReadUnsigned(std::string_view text) {
  // Nineteen digits always fit in 64 bits, so the loop below cannot overflow; longer numbers count
  // as unreadable.
  if (text.empty() || text.size() > 19) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

// "bytes 100-199/200" or "bytes 100-199/*".
void ReadContentRange(std::string_view value, TReplyHead& head) {
  if (!HasPrefixNoCase(value, "bytes ")) return;
  value.remove_prefix(6);
  const std::size_t dash = value.find('-');
  const std::size_t slash = value.find('/');
  if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash) return;
  head.RangeStart = ReadUnsigned(Trim(value.substr(0, dash)));
  head.RangeEnd = ReadUnsigned(Trim(value.substr(dash + 1, slash - dash - 1)));
  // A total of "*" is no number, so it becomes nullopt.
  head.RangeTotal = ReadUnsigned(Trim(value.substr(slash + 1)));
}

// A strong entity tag: quoted, without the weak mark "W/".
bool IsStrongTag(std::string_view tag) { return tag.size() >= 2 && tag.front() == '"' && tag.back() == '"'; }

// Seconds since the epoch of an HTTP date, in any of the three forms
// RFC 9110 5.6.7 allows.
std::optional<long long> ReadHttpDate(const std::string& date) {
  if (date.empty()) return std::nullopt;
  const time_t seconds = curl_getdate(date.c_str(), nullptr);
  // curl_getdate answers -1 for a date it cannot read.
  if (seconds < 0) return std::nullopt;
  return static_cast<long long>(seconds);
}

}  // namespace

// A 206's Content-Length covers only the part sent, so the whole length comes from Content-Range.
std::optional<std::uint64_t> TReplyHead::ResourceLength() const { return Status == 206 ? RangeTotal : ContentLength; }

std::string TReplyHead::IfRangeValidator() const {
  if (!ETag.empty()) return IsStrongTag(ETag) ? ETag : std::string();
  const auto modified = ReadHttpDate(LastModified);
  const auto sent = ReadHttpDate(Date);
  // With equal times the resource could have changed again within that second; 10:00:00 against a
  // Date of 10:00:01 passes.
  if (modified && sent && *modified + 1 <= *sent) return LastModified;
  return {};
}

bool TReplyHead::AnswersRangeFrom(std::uint64_t from) const {
  // An empty RangeStart also differs from `from`, and the check on RangeEnd keeps the subtraction
  // below from wrapping.
  if (Status != 206 || RangeStart != from || !RangeEnd || *RangeEnd < from) return false;
  if (RangeTotal && *RangeEnd >= *RangeTotal) return false;
  // From byte 100, "100-199/200" passes with a length of 199 - 100 + 1 = 100, or with none
  // declared.
  return !ContentLength || *ContentLength == *RangeEnd - from + 1;
}

bool TReplyHead::Encoded() const {
  // The size test turns the prefix match into a whole-word match.
  return !ContentEncoding.empty() && !(ContentEncoding.size() == 8 && HasPrefixNoCase(ContentEncoding, "identity"));
}

// One request on its easy handle: the reply's head as it arrives, the body
// handed to the sink, and the bytes counted for the stall rule.

void TReplyHeadReader::Line(std::string_view line) {
  if (HasPrefixNoCase(line, "HTTP/")) {
    // Everything is reset together, or a redirect's length or ETag would pass for the final
    // reply's.
    head_ = TReplyHead();
    redirecting_ = false;
    location_.clear();
    chunked_ = false;
    http1_ = HasPrefixNoCase(line, "HTTP/1.");
    const std::size_t space = line.find(' ');
    if (space != std::string_view::npos)
      head_.Status = static_cast<long>(ReadUnsigned(line.substr(space + 1, 3)).value_or(0));
    return;
  }
  const std::size_t colon = line.find(':');
  // The blank line that ends a head has no colon and changes nothing.
  if (colon == std::string_view::npos) return;
  const std::string_view name = line.substr(0, colon);
  // Only the first colon splits, so a Location or Date keeps its own colons.
  const std::string_view value = Trim(line.substr(colon + 1));
  auto is = [&](std::string_view wanted) { return name.size() == wanted.size() && HasPrefixNoCase(name, wanted); };
  if (is("Content-Length"))
    head_.ContentLength = ReadUnsigned(value);
  else if (is("Content-Range"))
    ReadContentRange(value, head_);
  else if (is("ETag"))
    head_.ETag = std::string(value);
  else if (is("Last-Modified"))
    head_.LastModified = std::string(value);
  else if (is("Date"))
    head_.Date = std::string(value);
  else if (is("Content-Encoding"))
    head_.ContentEncoding = std::string(value);
  else if (is("Transfer-Encoding"))
    chunked_ = ContainsNoCase(value, "chunked");
  else if (is("Location") && head_.Status >= 300 && head_.Status < 400 && head_.Status != 304 && !value.empty()) {
    // Relies on the status line having been read first; a 304 is an answer about a cached copy,
    // not a redirect.
    redirecting_ = true;
    location_ = std::string(value);
  }
}

}  // namespace net
