#include "BookDownload.h"

#include "Continuation.h"
#include "PartialFile.h"
#include "PdfCheck.h"

namespace download {
namespace {

bool TransientStatus(long status) { return status >= 500 || status == 429; }

// What a server answers when it takes no more at once, or a line that drops
// connections it has too many of.
bool ServerTurnedAway(TFailure failure, long status) {
  return status == 429 || status == 503 || failure == TFailure::NoReply;
}

}  // namespace

std::string AlternateAddress(const std::string& url) {
  static const std::string document = "/assets_document/";
  const std::size_t at = url.find(document);
  if (at == std::string::npos) return {};
  return url.substr(0, at) + "/assets/" + url.substr(at + document.size());
}

// The body of one try: into the partial file, checked for the PDF magic as
// it arrives so an error page is refused after its first bytes, and a range
// reply refused unless it continues the file.
class TBookDownload::Sink final : public net::TReplySink {
 public:
  Sink(TPartialFile& file, std::string url, std::optional<TResumePoint> asked, const TProgressReport& progress,
       std::uint64_t fetched)
      : file_(file), url_(std::move(url)), asked_(std::move(asked)), progress_(progress), fetched_(fetched) {}

  bool Head(const net::TReplyHead& head) override {
    if (head.Status == 206) {
      if (!asked_ || !ContinuesPartial(head, *asked_)) return Refuse(TFailure::RangeWrong);
      rangeEnd_ = head.RangeEnd;
    } else {
      file_.StartOver(url_, head.IfRangeValidator(), head.ContentLength);
    }
    // The whole book's room before its bytes: a full disk then holds this
    // book back whole instead of cutting every book of a batch short.
    missing_ = file_.ReserveRest();
    if (missing_ > 0) return Refuse(TFailure::NoRoom);
    prefix_ = file_.FirstBytes(PdfMagic.size());
    return true;
  }

  bool Body(const char* data, std::size_t size) override {
    if (prefix_.size() < PdfMagic.size()) {
      prefix_.append(data, std::min(size, PdfMagic.size() - prefix_.size()));
      if (PdfMagic.substr(0, prefix_.size()) != prefix_) return Refuse(TFailure::NotPdf);
    }
    if (rangeEnd_ && file_.Size() + size > *rangeEnd_ + 1) return Refuse(TFailure::RangeWrong);
    file_.Append(data, size);
    fetched_ += size;
    if (progress_) progress_({file_.Size(), file_.Length(), fetched_});
    return true;
  }

  // Why the body was refused.
  TFailure Refusal() const { return refusal_; }
  // For NoRoom: the bytes the disk lacks.
  std::uint64_t Missing() const { return missing_; }
  // For a range reply: whether its body filled its range exactly.
  bool FilledItsRange() const { return !rangeEnd_ || file_.Size() == *rangeEnd_ + 1; }

 private:
  bool Refuse(TFailure why) {
    refusal_ = why;
    return false;
  }

  TPartialFile& file_;
  std::string url_;
  std::optional<TResumePoint> asked_;
  const TProgressReport& progress_;
  std::optional<std::uint64_t> rangeEnd_;
  std::string prefix_;
  TFailure refusal_ = TFailure::NotPdf;
  std::uint64_t fetched_;  // by the download, this try's bytes included
  std::uint64_t missing_ = 0;
};

TBookDownload::TBookDownload(TBookSource source, TRetryPolicy retry, TProgressReport progress, TDoneReport done)
    : source_(std::move(source)), retry_(std::move(retry)), progress_(std::move(progress)), done_(std::move(done)) {}

TBookDownload::~TBookDownload() = default;

void TBookDownload::Start(net::TTransferLoop& loop) {
  loop_ = &loop;
  try {
    file_ = TPartialFile::OpenFor(source_.Book);
  } catch (...) {
    Finish(TDownloadEnd::FileError, std::current_exception());
    return;
  }
  Attempt();
}

void TBookDownload::Attempt() {
  const std::string& url = source_.Urls[address_];
  net::TTransferRequest request;
  request.Url = url;
  request.OwnConnection = true;
  const auto point = file_->ResumeFrom(url);
  if (point) {
    request.ResumeFrom = point->Offset;
    request.IfRange = point->Validator;
  }
  sink_ = std::make_unique<Sink>(*file_, url, point, progress_, fetched_);
  loop_->Start(request, *sink_, [this](const net::TTransferResult& result) { Ended(result); });
}

void TBookDownload::Ended(const net::TTransferResult& result) {
  fetched_ += result.Received;
  using net::TTransferEnd;
  if (result.Head.Status != 0 || result.End == TTransferEnd::NoConnection) reached_ = true;
  switch (result.End) {
    case TTransferEnd::Complete: return Completed();
    case TTransferEnd::Refused:
      if (sink_->Refusal() == TFailure::RangeWrong) return StartOverOnce({TFailure::RangeWrong});
      // No address, and no later try, finds more room: the bytes so far
      // wait for one that does.
      if (sink_->Refusal() == TFailure::NoRoom) {
        roomMissing_ = sink_->Missing();
        return Finish(TDownloadEnd::Failed);
      }
      file_->Clear();
      return TryAgainOrMoveOn({sink_->Refusal()}, false);
    case TTransferEnd::SinkFailed: return Finish(TDownloadEnd::FileError, result.Error);
    case TTransferEnd::Cancelled: return Finish(TDownloadEnd::Cancelled);
    case TTransferEnd::BadStatus: {
      const long status = result.Head.Status;
      // 416: the partial file no longer fits the resource. A 206 the
      // transfer would not take: a range other than the one asked for.
      if (status == 416) return StartOverOnce({TFailure::Status, status});
      if (status == 206) return StartOverOnce({TFailure::RangeWrong});
      return TryAgainOrMoveOn({TFailure::Status, status}, TransientStatus(status));
    }
    case TTransferEnd::Unresolved: return Unreached(TFailure::Unresolved);
    case TTransferEnd::Unreachable: return Unreached(TFailure::Unreachable);
    case TTransferEnd::TlsFailed: return Unreached(TFailure::TlsFailed);
    case TTransferEnd::Untrusted: return Unreached(TFailure::Untrusted);
    case TTransferEnd::NoConnection: return TryAgainOrMoveOn({TFailure::NoReply}, true);
    case TTransferEnd::Cut: return TryAgainOrMoveOn({TFailure::Cut}, true);
    case TTransferEnd::Stalled: return TryAgainOrMoveOn({TFailure::Stalled}, true);
    case TTransferEnd::NotHttps:
      return TryAgainOrMoveOn({result.Redirects > 0 ? TFailure::RedirectNotHttps : TFailure::NotHttps}, false);
    case TTransferEnd::TooManyRedirects: return TryAgainOrMoveOn({TFailure::TooManyRedirects}, false);
    case TTransferEnd::BadAddress: return TryAgainOrMoveOn({TFailure::BadAddress}, false);
    case TTransferEnd::TooLarge: return TryAgainOrMoveOn({TFailure::TooLarge}, false);
  }
}

void TBookDownload::Completed() {
  if (!sink_->FilledItsRange()) return StartOverOnce({TFailure::RangeWrong});
  // Short of the length its first reply declared: a server that caps its
  // ranges. Every range reply taken brought at least one byte, so asking
  // for the rest ends. (No reply is taken past the length.)
  if (const auto length = file_->Length(); length && file_->Size() != *length) return Attempt();
  if (const std::optional<TFailure> refused =
          NotABook(file_->Size(), file_->FirstBytes(PdfMagic.size()), file_->LastBytes(PdfEndWindow))) {
    file_->Clear();
    return TryAgainOrMoveOn({*refused}, false);
  }
  try {
    file_->CommitTo(source_.Book, source_.Urls[address_]);
  } catch (...) {
    return Finish(TDownloadEnd::FileError, std::current_exception());
  }
  Finish(TDownloadEnd::Done);
}

void TBookDownload::StartOverOnce(TCause cause) {
  if (startedOver_) return TryAgainOrMoveOn(cause, false);
  startedOver_ = true;
  file_->Clear();
  Attempt();
}

void TBookDownload::Unreached(TFailure failure) {
  // A server that answered before in this download and now cannot be
  // reached is restarting, or its line dropped: that passes.
  const bool answeredBefore = reached_ && (failure == TFailure::Unresolved || failure == TFailure::Unreachable);
  if (answeredBefore) return TryAgainOrMoveOn({failure}, true);
  // Never reached: neither a later try nor another address on the same
  // server would fare better, and the user should hear so at once.
  Note({failure});
  MoveOn(true);
}

void TBookDownload::TryAgainOrMoveOn(TCause cause, bool transient) {
  Note(cause);
  if (transient && park_ && ServerTurnedAway(cause.Failure, cause.Status) && park_()) return;
  if (transient && retries_ < retry_.Delays.size()) {
    const auto delay = retry_.Delays[retries_++];
    loop_->After(delay, [this] { Attempt(); });
    return;
  }
  MoveOn(false);
}

void TBookDownload::Note(TCause cause) {
  if (address_ == 0) firstCause_ = cause;
}

void TBookDownload::MoveOn(bool leaveServer) {
  const std::string& current = source_.Urls[address_];
  std::size_t next = address_ + 1;
  while (next < source_.Urls.size() && leaveServer && net::SameServer(source_.Urls[next], current)) ++next;
  if (next >= source_.Urls.size()) return Finish(TDownloadEnd::Failed);
  if (!net::SameServer(source_.Urls[next], current)) reached_ = false;
  address_ = next;
  retries_ = 0;
  startedOver_ = false;
  Attempt();
}

bool TBookDownload::Continuable() const {
  for (const std::string& url : source_.Urls)
    if (file_->ResumeFrom(url)) return true;
  return false;
}

void TBookDownload::Finish(TDownloadEnd end, std::exception_ptr error) {
  TDownloadOutcome outcome;
  outcome.End = end;
  outcome.Url = end == TDownloadEnd::Done ? source_.Urls[address_] : source_.Urls.front();
  if (end == TDownloadEnd::Failed && firstCause_)
    outcome.Reason = FailureText(firstCause_->Failure, firstCause_->Status);
  if (roomMissing_ > 0) outcome.Reason = NoRoomText(roomMissing_);
  outcome.Error = std::move(error);
  outcome.Fetched = fetched_;
  if (file_ && end != TDownloadEnd::Done) {
    // Bytes that no later try can continue are no use to keep.
    if (Continuable()) {
      outcome.Kept = file_->Size();
      file_->ReleaseUnused();
    } else {
      outcome.Dropped = file_->Size();
      file_->Remove();
    }
  }
  sink_.reset();
  file_.reset();
  done_(outcome);
}

TDownloadOutcome DownloadBook(const TBookSource& source, const net::TFetchSettings& settings, const TRetryPolicy& retry,
                              const net::TFetchHooks& hooks,
                              const std::function<void(const TDownloadProgress&)>& progress) {
  TDownloadOutcome outcome;
  std::unique_ptr<TBookDownload> download;
  net::RunAside(settings, hooks, [&](net::TTransferLoop& loop, net::TWaiter& waiter) {
    auto report = [&progress, &waiter](const TDownloadProgress& now) {
      if (progress) waiter.Post([&progress, now] { progress(now); });
    };
    download = std::make_unique<TBookDownload>(source, retry, report,
                                               [&outcome](const TDownloadOutcome& end) { outcome = end; });
    download->Start(loop);
  });
  return outcome;
}

}  // namespace download
