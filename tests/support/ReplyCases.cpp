/*
 * Holds a table of server replies, each with the body a fetch should give or none when it should
 * fail. ReplyCases builds the table on its first call, and ReplyCase searches it by name. Both
 * return references into the one table, which stay valid while the tests run.
 */
#include "ReplyCases.h"

#include <stdexcept>

#include "Pattern.h"

namespace {

using namespace std::chrono_literals;

std::string Body(std::size_t size) { return PatternBytes(size); }

// As a piece's Times, 0 means repeat without end, so a client that does not give up would keep
// such a reply going.
constexpr int kUntilTheClientGoes = 0;

}  // namespace

const std::vector<TReplyCase>& ReplyCases() {
  // Each entry gives the name, the pieces, whether close_notify follows, and the expected text,
  // where {} means the fetch must fail. In the first two cases no length is announced, so
  // close_notify alone tells a finished body from a cut one. Chunk sizes are hexadecimal: "2000"
  // announces the 8,192 bytes of Body(0x2000). SlowButSteady sends 6 pieces of 1,000 bytes to fill
  // its 6,000, while Trickle, at a byte every 30 ms, would need 50 minutes.
  static const std::vector<TReplyCase> cases = {
      {"EndedByCloseNotify", {{"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + Body(50009)}}, true, Body(50009)},
      {"EndedByADroppedConnection", {{"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + Body(30000)}}, false, {}},
      {"ShorterThanItsLength", {{"HTTP/1.1 200 OK\r\nContent-Length: 50009\r\n\r\n" + Body(30000)}}, false, {}},
      {"ChunkedWithoutItsLastChunk",
       {{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nabcde\r\n"}},
       false,
       {}},
      {"Chunked", {{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nabcde\r\n0\r\n\r\n"}}, false, "abcde"},
      {"Endless",
       {{"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"},
        {"2000\r\n" + Body(0x2000) + "\r\n", 0ms, kUntilTheClientGoes}},
       false,
       {}},
      {"AnnouncedOverTheLimit",
       {{"HTTP/1.1 200 OK\r\nContent-Length: 300000000\r\n\r\n"}, {Body(65536), 0ms, kUntilTheClientGoes}},
       false,
       {}},
      {"AtTheLimit", {{"HTTP/1.1 200 OK\r\nContent-Length: 262144\r\n\r\n" + Body(262144)}}, false, Body(262144)},
      {"Trickle", {{"HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n"}, {"x", 30ms, kUntilTheClientGoes}}, false, {}},
      {"TricklingHeaders", {{"HTTP/1.1 200 OK\r\n"}, {"X-Filler: 1\r\n", 50ms, kUntilTheClientGoes}}, false, {}},
      {"SlowButSteady",
       {{"HTTP/1.1 200 OK\r\nContent-Length: 6000\r\n\r\n"}, {Body(1000), 150ms, 6}},
       false,
       Body(1000) + Body(1000) + Body(1000) + Body(1000) + Body(1000) + Body(1000)},
      {"PartialContentNobodyAskedFor",
       {{"HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 0-4/10\r\nContent-Length: 5\r\n\r\nabcde"}},
       false,
       {}},
      {"NoContent", {{"HTTP/1.1 204 No Content\r\n\r\n"}}, false, {}},
  };
  return cases;
}

const TReplyCase& ReplyCase(std::string_view name) {
  for (const TReplyCase& c : ReplyCases())
    if (name == c.Name) return c;
  throw std::out_of_range("no reply case " + std::string(name));
}
