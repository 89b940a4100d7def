#pragma once
// One HTTPS GET as the program makes it, and what can become of it.

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>

namespace net {

struct TFetchSettings {
  // PEM certificates trusted in addition to the system's store; empty for
  // the system's store alone.
  std::filesystem::path ExtraCaBundle;
  // Name lookup, TCP and the TLS handshake together. A host that cannot be
  // reached must show as a failure within ten seconds of a click; eight
  // seconds still cover three lost SYNs.
  std::chrono::milliseconds ConnectTimeout{8000};
  // A transfer that receives fewer than StallBytes (response headers
  // included) in any StallWindow has stalled. Each byte no longer restarts a
  // clock: a server that sends one byte a minute is as stuck as a silent one.
  std::chrono::milliseconds StallWindow{60000};
  std::uint64_t StallBytes = 1000;
  // The most a fetch into memory holds, counted after decoding: a catalogue
  // file is a few MB, and neither an endless reply nor a small one that
  // inflates without end may take the machine's memory with it.
  std::uint64_t MaxTextBody = 64ull << 20;
  // Whether a fetch into memory asks for the body compressed: a catalogue
  // file shrinks about ninefold, which on a home line is most of its time.
  bool CompressText = true;
};

// Blocks of at most this size reach the sink and the progress report.
inline constexpr std::size_t ReadBlockSize = 8192;

// What a request accepts as its body's content coding.
enum class TBodyCoding {
  // The resource's own bytes, as a book's ranges count them. Asked for as
  // "Accept-Encoding: identity": a request without the header accepts any
  // coding (RFC 9110 12.5.3).
  Identity,
  // Any coding this libcurl can decode (gzip, and br and zstd where it is
  // built with them), decoded on the way in: the sink, Received and MaxBody
  // see the decoded bytes.
  Decoded,
};

struct TTransferRequest {
  std::string Url;
  // When above 0, asks for the rest of the resource from this byte on, as
  // long as `IfRange` (a strong validator, see TReplyHead::IfRangeValidator)
  // still names it.
  std::uint64_t ResumeFrom = 0;
  std::string IfRange;
  // A longer body ends the transfer as TooLarge.
  std::uint64_t MaxBody = std::numeric_limits<std::uint64_t>::max();
  TBodyCoding Coding = TBodyCoding::Identity;
  // A connection of its own, over HTTP/1.1, rather than a stream of a
  // shared HTTP/2 connection: where a server limits each connection's rate,
  // transfers side by side then each have their own limit.
  bool OwnConnection = false;
};

// The final reply's status line and the headers that matter here.
struct TReplyHead {
  long Status = 0;
  // Of this body as it travels: the coded bytes when it is Encoded.
  std::optional<std::uint64_t> ContentLength;
  std::string ContentEncoding;  // as the server names it; empty for none
  // From a 206's Content-Range: the first and last byte of this body, and
  // the whole resource's length when the server gives it.
  std::optional<std::uint64_t> RangeStart;
  std::optional<std::uint64_t> RangeEnd;
  std::optional<std::uint64_t> RangeTotal;
  std::string ETag;
  std::string LastModified;
  std::string Date;

  // The length of the whole resource, when the reply tells it.
  std::optional<std::uint64_t> ResourceLength() const;
  // What a later request may send in If-Range to continue this reply's
  // body (RFC 9110 13.1.5): a strong ETag; or, only when the reply has no
  // ETag at all, a Last-Modified date at least one second before the
  // reply's Date, which makes the date a strong validator (8.8.2.2). Empty
  // when the reply has neither: its body must not be continued.
  std::string IfRangeValidator() const;
  // Whether this 206 is exactly the rest asked for from byte `from`: it
  // starts there, its last byte lies within the resource, and a declared
  // Content-Length equals the range's own length.
  bool AnswersRangeFrom(std::uint64_t from) const;
  // The body comes in a content coding other than identity, so its length
  // says nothing of its decoded size.
  bool Encoded() const;
};

enum class TTransferEnd {
  Complete,          // the whole body of a 200, or of a 206 that answers our range
  Cancelled,         // the caller gave up (the window closed, Ctrl+C)
  Unresolved,        // the host's name did not resolve
  Unreachable,       // no connection: refused, no route, or none within the connect timeout
  TlsFailed,         // connected, but no TLS session came about
  NoConnection,      // connected, then gone before any reply: reset, closed
  Untrusted,         // the server's certificate failed verification
  NotHttps,          // the address, or a redirect, names a scheme other than https
  TooManyRedirects,  // more redirects than a sane server sends
  BadAddress,        // an address that is no URL
  BadStatus,         // a status the request cannot use (Head.Status says which)
  Cut,               // the reply ended before its end was proven, or its coding could not be decoded
  Stalled,           // too little arrived for too long
  TooLarge,          // the body went past the request's MaxBody
  Refused,           // the sink wanted no more of the body
  SinkFailed,        // the sink could not take the body; Error says why
};

struct TTransferResult {
  TTransferEnd End = TTransferEnd::NoConnection;
  TReplyHead Head;
  std::uint64_t Received = 0;  // body bytes this transfer delivered
  long Redirects = 0;          // followed before the final reply
  std::exception_ptr Error;    // what the sink threw, for SinkFailed
  std::string Detail;          // libcurl's own words for a transport failure
};

// Where a reply's body goes. Called on the thread that runs the transfer.
class TReplySink {
 public:
  virtual ~TReplySink() = default;
  // The final reply's head, before its first body byte; only for a reply
  // whose status the request can use. False refuses the body.
  virtual bool Head(const TReplyHead& head) = 0;
  // A block of at most ReadBlockSize bytes. False refuses the rest; an
  // exception ends the transfer as SinkFailed.
  virtual bool Body(const char* data, std::size_t size) = 0;
};

// Addresses from a catalogue may hold blanks, which browsers send as %20;
// libcurl refuses them outright.
std::string EncodeBlanks(const std::string& url);

// `reference` (a redirect's Location: absolute, or relative to `base`) as
// a whole address; empty when it makes none.
std::string ResolveAddress(const std::string& base, const std::string& reference);

// Whether two https addresses name the same server: host and port.
bool SameServer(const std::string& a, const std::string& b);

}  // namespace net
