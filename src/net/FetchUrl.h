#pragma once
// The program's way onto the network for a catalogue file: an HTTPS GET of
// one URL into memory. The transfer runs on a thread of its own while the
// calling thread waits as its caller says (the window keeps handling its
// events), and returns only when the transfer is over.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "FailureReason.h"
#include "Transfer.h"
#include "TransferLoop.h"
#include "Waiter.h"

namespace net {

class TConnectionShare;

struct TFetchHooks {
  // The running total after each block of at most ReadBlockSize bytes, on
  // the calling thread.
  std::function<void(std::uint64_t total)> Progress;
  // How the calling thread waits; when null it only runs Progress.
  TWaiter* Waiter = nullptr;
  // Ends the fetch early; it then fails like a cut transfer.
  TCancelSource* Cancel = nullptr;
  // Connections and TLS sessions to reuse.
  TConnectionShare* Share = nullptr;
  // Where a fetch that fails says why, when the transfer tells it (none
  // for one that was cancelled); emptied when it succeeds. Null: nobody
  // asks.
  std::optional<TFailureCause>* Failure = nullptr;
};

// Fetches `Url` (https only; redirects only to https) into memory: the
// body's bytes as they came, decoded from the content coding asked for
// (settings.CompressText), for a reader that converts what it keeps, with
// at least `padding` bytes of spare capacity behind them (a parser that
// reads past the end then needs no copy). nullopt for a failed fetch: no
// connection, a refused or non-https URL, a status other than 200, a
// transfer cut short, stalled or cancelled, a coded body that does not
// decode, or a body that decodes to more than the settings' MaxTextBody;
// hooks.Failure then hears which.
std::optional<std::string> FetchUrl(const std::string& Url, std::size_t padding, const TFetchSettings& settings,
                                    const TFetchHooks& hooks);

// Runs `begin` and then a transfer loop on a thread of its own, while the
// calling thread waits through hooks.Waiter (or only blocks), and returns
// once the loop has nothing left. `begin` gets the loop, to start its
// transfers and timers, and the waiter, to post what the caller should see.
void RunAside(const TFetchSettings& settings, const TFetchHooks& hooks,
              const std::function<void(TTransferLoop& loop, TWaiter& waiter)>& begin);

}  // namespace net
