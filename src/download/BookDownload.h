#pragma once
// Downloads one book's PDF the way a careful download manager does: from its
// first address, else from the alternate one; each address tried again after
// a transient failure, continuing where the last try stopped; and only a
// whole, checked PDF ever standing under the book's name.

#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FailureReason.h"
#include "PdfCheck.h"
#include "net/FetchUrl.h"
#include "net/TransferLoop.h"

namespace download {

class TPartialFile;

struct TBookSource {
  std::vector<std::string> Urls;  // tried in this order
  std::filesystem::path Book;     // where the finished PDF goes
};

struct TRetryPolicy {
  // The waits before the second, third and fourth tries of an address.
  std::vector<std::chrono::milliseconds> Delays{std::chrono::seconds(1), std::chrono::seconds(2),
                                                std::chrono::seconds(4)};
};

struct TDownloadProgress {
  std::uint64_t Bytes = 0;             // of the book so far, resumed bytes included
  std::optional<std::uint64_t> Total;  // the book's length, when the reply tells it
  std::uint64_t Fetched = 0;           // body bytes this download received, over all its tries
};

enum class TDownloadEnd {
  Done,       // the book is in place
  Failed,     // no address delivered it; Reason says why the first one did not
  Cancelled,  // given up from outside; Kept says what stays for later
  FileError,  // a file could not be written; Error holds the TFileError
};

struct TDownloadOutcome {
  TDownloadEnd End = TDownloadEnd::Failed;
  std::string Url;  // the address that delivered the book, else the first one
  // GBK, for a failure: the first address's own cause, which the address
  // beside it in a report stands for, whatever the alternate answered.
  std::string Reason;
  std::exception_ptr Error;
  std::uint64_t Fetched = 0;  // body bytes received over all tries
  // At an end other than Done: the bytes of the book left in its partial
  // file for a later try, and those dropped because nothing can continue
  // them (no validator, or a file system without attributes).
  std::uint64_t Kept = 0;
  std::uint64_t Dropped = 0;
};

// The alternate address of a book: "/assets/" in place of the first
// "/assets_document/".
std::string AlternateAddress(const std::string& url);

// One book's download, driven by a transfer loop: it starts transfers and
// timers on that loop and reports on the loop's thread.
class TBookDownload {
 public:
  using TProgressReport = std::function<void(const TDownloadProgress&)>;
  using TDoneReport = std::function<void(const TDownloadOutcome&)>;

  TBookDownload(TBookSource source, TRetryPolicy retry, TProgressReport progress, TDoneReport done);
  ~TBookDownload();
  TBookDownload(const TBookDownload&) = delete;
  TBookDownload& operator=(const TBookDownload&) = delete;

  void Start(net::TTransferLoop& loop);
  // For a download among others at once: asked when the server turns the
  // book away (429, 503, a connection gone before any reply), which may
  // mean only that too many come at once. True parks the download, its
  // partial file kept, until Resume; false, or no hook, lets it wait and
  // try again by itself as after any other transient failure.
  void ParkWhenTurnedAway(std::function<bool()> park) { park_ = std::move(park); }
  // Asks a parked download's address again.
  void Resume() { Attempt(); }

 private:
  class Sink;
  struct TCause {
    TFailure Failure;
    long Status = 0;
  };

  void Attempt();
  void Ended(const net::TTransferResult& result);
  // A reply whose end was proven: the rest is asked for, or the whole
  // book checked and put in place.
  void Completed();
  // A range reply that does not continue the partial file: its bytes are
  // never joined; the address is asked once more without a range.
  void StartOverOnce(TCause cause);
  // The server could not be reached, or not trusted.
  void Unreached(TFailure failure);
  void TryAgainOrMoveOn(TCause cause, bool transient);
  void Note(TCause cause);
  // To the next address, passing over those on the current server when
  // `leaveServer`; a failure when none is left.
  void MoveOn(bool leaveServer);
  bool Continuable() const;
  void Finish(TDownloadEnd end, std::exception_ptr error = nullptr);

  TBookSource source_;
  TRetryPolicy retry_;
  TProgressReport progress_;
  TDoneReport done_;
  std::function<bool()> park_;
  net::TTransferLoop* loop_ = nullptr;
  std::unique_ptr<TPartialFile> file_;
  std::unique_ptr<Sink> sink_;
  std::size_t address_ = 0;
  std::size_t retries_ = 0;
  bool startedOver_ = false;
  // The current address's server has answered during this download.
  bool reached_ = false;
  std::optional<TCause> firstCause_;  // why the first address failed
  std::uint64_t fetched_ = 0;
  std::uint64_t roomMissing_ = 0;  // what the disk lacked for the book, when that stopped it
};

// Downloads a book on a thread of its own while the calling thread waits as
// `hooks` say, `progress` running on the calling thread. For a caller that
// downloads one book at a time, such as the window.
TDownloadOutcome DownloadBook(const TBookSource& source, const net::TFetchSettings& settings, const TRetryPolicy& retry,
                              const net::TFetchHooks& hooks,
                              const std::function<void(const TDownloadProgress&)>& progress);

}  // namespace download
