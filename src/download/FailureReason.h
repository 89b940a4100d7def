#pragma once
// Why a book did not arrive, in the words the window's status bar and the
// companion's summary show. Each is short enough for the window's 200-pixel
// activity panel after "下载失败：".

#include <cstdint>
#include <string>

namespace download {

enum class TFailure {
  Unresolved,        // the host's name does not resolve
  Unreachable,       // refused, no route, or no connection in time
  TlsFailed,         // connected, but no TLS session came about
  Untrusted,         // the server's certificate failed verification
  NoReply,           // connected, then gone before any reply
  NotHttps,          // the address is not https
  RedirectNotHttps,  // a redirect to an address that is not https
  TooManyRedirects,  // redirects beyond the limit
  BadAddress,        // an address that is no URL
  Status,            // an HTTP status that delivers no book
  RangeWrong,        // a 206 that does not continue the partial file
  NotPdf,            // a body that does not start as a PDF does
  TooShort,          // fewer bytes than the smallest book
  Damaged,           // a PDF without its end
  Cut,               // the transfer ended before its end was proven
  Stalled,           // too little arrived for too long
  TooLarge,          // a body beyond the request's limit
  NoRoom,            // the disk lacks the room for the book
};

inline constexpr TFailure AllFailures[] = {TFailure::Unresolved,       TFailure::Unreachable,      TFailure::TlsFailed,
                                           TFailure::Untrusted,        TFailure::NoReply,          TFailure::NotHttps,
                                           TFailure::RedirectNotHttps, TFailure::TooManyRedirects, TFailure::BadAddress,
                                           TFailure::Status,           TFailure::RangeWrong,       TFailure::NotPdf,
                                           TFailure::TooShort,         TFailure::Damaged,          TFailure::Cut,
                                           TFailure::Stalled,          TFailure::TooLarge,         TFailure::NoRoom};

// GBK; `status` is the HTTP status, for TFailure::Status.
std::string FailureText(TFailure failure, long status = 0);
// GBK: the disk lacks `missing` bytes for a book, in MB (of 2^20 bytes)
// rounded up to a tenth, so the figure never says less than is missing.
std::string NoRoomText(std::uint64_t missing);

}  // namespace download
