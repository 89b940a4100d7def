#pragma once
// Reads a reply's header lines as libcurl hands them over, one reply after
// another when redirects or "100 Continue" come first.

#include <string>
#include <string_view>

#include "Transfer.h"

namespace net {

class TReplyHeadReader {
 public:
  void Line(std::string_view line);

  // The reply being read; Status is the status line's until libcurl's own
  // word replaces it.
  TReplyHead& Head() { return head_; }
  const TReplyHead& Head() const { return head_; }
  // A redirect, to follow: its body is nobody's business.
  bool Redirecting() const { return redirecting_; }
  // Where a redirect points, as its Location says.
  const std::string& Location() const { return location_; }
  // HTTP/1 without a length or chunks: the body runs until the connection
  // ends, and only TLS's close_notify tells that end from a cut.
  bool EndsWithTheConnection() const { return http1_ && !head_.ContentLength && !chunked_; }

 private:
  TReplyHead head_;
  bool redirecting_ = false;
  std::string location_;
  bool chunked_ = false;
  bool http1_ = false;
};

}  // namespace net
