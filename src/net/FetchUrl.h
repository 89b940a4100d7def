#pragma once
// The program's one way onto the network: an HTTPS GET of one URL, into
// text or into a file.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace net {

struct TFetchSettings {
  // PEM certificates trusted in addition to the system's store; empty for
  // the system's store alone.
  std::filesystem::path ExtraCaBundle;
  std::chrono::seconds ConnectTimeout{30};
  // A transfer is given up when no byte arrives for this long.
  std::chrono::milliseconds StallTimeout{60000};
};

struct TFetchHooks {
  // Called after each block of at most 8192 bytes with the running total.
  std::function<void(std::uint64_t total)> Progress;
  // Lets the window handle its pending messages. Called every 20 ms or so
  // while the transfer runs, data or no data; a handler it runs may start
  // another fetch.
  std::function<void()> Pump;
};

inline constexpr std::size_t ReadBlockSize = 8192;
// A body this long or longer is written to the file; a shorter one is not.
inline constexpr std::uint64_t MinFileBody = 1000;

// Fetches `Url` (https only; redirects only to https).
// Text mode (`FileName` empty): `Text` gets the body as GBK; a body that is
//   not well-formed UTF-8 is kept as its raw bytes. A failed fetch gives "".
// File mode: `Text` gets the body's byte count in decimal, and a body of
//   MinFileBody bytes or more replaces `FileName` (through a temporary file,
//   so a half-written file never stands there). A failed fetch gives "0"
//   and leaves `FileName` as it was.
// A failure is no connection, a refused or non-https URL, an HTTP status of
// 400 or more, a transfer cut short or stalled. Only a file that cannot be
// written throws (TFileError), after the connection is closed.
void FetchUrl(const std::string& Url, const std::filesystem::path& FileName, std::string& Text,
              const TFetchSettings& settings, const TFetchHooks& hooks);

// Text mode without the conversion: the body's bytes as they came, for a
// reader that takes UTF-8 itself, with at least `padding` bytes of spare
// capacity behind them (a parser that reads past the end needs no copy).
// nullopt for a failed fetch, by the same rules as FetchUrl.
std::optional<std::string> FetchBody(const std::string& Url, std::size_t padding, const TFetchSettings& settings,
                                     const TFetchHooks& hooks);

}  // namespace net
