#pragma once
// What a broken or hostile server may send, and what fetching it gives. The
// replies are data, so that the Windows tests can name the same cases while
// a native helper plays them (nothing that serves TLS is cross-built).

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

struct TReplyPiece {
  std::string Bytes;
  std::chrono::milliseconds PauseAfter{0};
  // How often the piece goes out; 0: again and again until the client goes.
  int Times = 1;
};

struct TReplyCase {
  const char* Name;
  std::vector<TReplyPiece> Pieces;
  // Whether the server ends the connection with close_notify afterwards;
  // otherwise the connection just ends.
  bool CloseCleanly = false;
  // The body a fetch returns; none when the fetch must fail.
  std::optional<std::string> Text;
};

// How a test's messages name a case.
inline void PrintTo(const TReplyCase& c, std::ostream* os) { *os << c.Name; }

const std::vector<TReplyCase>& ReplyCases();

// The case of that name; throws std::out_of_range when there is none.
const TReplyCase& ReplyCase(std::string_view name);
