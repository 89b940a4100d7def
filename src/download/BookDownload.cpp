#include "BookDownload.h"

#include "PartialFile.h"
#include "text/CodePage.h"

namespace download {
namespace {

constexpr std::string_view kPdfMagic = "%PDF-";

bool TransientStatus(long status) { return status >= 500 || status == 429; }

std::string StatusReason(long status) { return gbk::Literal("服务器答复 ") + std::to_string(status); }

}  // namespace

std::string AlternateAddress(const std::string& url) {
  static const std::string document = "/assets_document/";
  const std::size_t at = url.find(document);
  if (at == std::string::npos) return {};
  return url.substr(0, at) + "/assets/" + url.substr(at + document.size());
}

// The body of one try: into the partial file, checked for the PDF magic as
// it arrives so an error page is refused after its first bytes.
class TBookDownload::Sink final : public net::TReplySink {
 public:
  Sink(TPartialFile& file, std::string url, const TProgressReport& progress)
      : file_(file), url_(std::move(url)), progress_(progress) {}

  bool Head(const net::TReplyHead& head) override {
    if (head.Status != 206) file_.StartOver(url_, head.Validator());
    total_ = head.ResourceLength();
    prefix_ = file_.FirstBytes(kPdfMagic.size());
    return true;
  }

  bool Body(const char* data, std::size_t size) override {
    if (prefix_.size() < kPdfMagic.size()) {
      prefix_.append(data, std::min(size, kPdfMagic.size() - prefix_.size()));
      if (kPdfMagic.substr(0, prefix_.size()) != prefix_) return false;
    }
    file_.Append(data, size);
    if (progress_) progress_({file_.Size(), total_});
    return true;
  }

 private:
  TPartialFile& file_;
  std::string url_;
  const TProgressReport& progress_;
  std::optional<std::uint64_t> total_;
  std::string prefix_;
};

TBookDownload::TBookDownload(TBookSource source, TRetryPolicy retry, TProgressReport progress, TDoneReport done)
    : source_(std::move(source)), retry_(std::move(retry)), progress_(std::move(progress)), done_(std::move(done)) {}

TBookDownload::~TBookDownload() = default;

void TBookDownload::Start(net::TTransferLoop& loop) {
  loop_ = &loop;
  try {
    file_ = TPartialFile::OpenFor(source_.Book);
  } catch (...) {
    Finish(TDownloadEnd::FileError, {}, std::current_exception());
    return;
  }
  Attempt();
}

void TBookDownload::Attempt() {
  const std::string& url = source_.Urls[address_];
  net::TTransferRequest request;
  request.Url = url;
  if (const auto point = file_->ResumeFrom(url)) {
    request.ResumeFrom = point->Offset;
    request.IfRange = point->Validator;
  }
  sink_ = std::make_unique<Sink>(*file_, url, progress_);
  loop_->Start(request, *sink_, [this](const net::TTransferResult& result) { Ended(result); });
}

void TBookDownload::Ended(const net::TTransferResult& result) {
  fetched_ += result.Received;
  using net::TTransferEnd;
  switch (result.End) {
    case TTransferEnd::Complete: {
      if (file_->Size() < MinBookBytes) {
        file_->Clear();
        return TryAgainOrMoveOn(gbk::Literal("文件太短，不是教科书"), false);
      }
      if (file_->FirstBytes(kPdfMagic.size()) != kPdfMagic) {
        file_->Clear();
        return TryAgainOrMoveOn(gbk::Literal("不是PDF文件"), false);
      }
      try {
        file_->CommitTo(source_.Book);
      } catch (...) {
        return Finish(TDownloadEnd::FileError, {}, std::current_exception());
      }
      return Finish(TDownloadEnd::Done);
    }
    case TTransferEnd::Refused:
      // Only the PDF check refuses a body.
      file_->Clear();
      return TryAgainOrMoveOn(gbk::Literal("不是PDF文件"), false);
    case TTransferEnd::SinkFailed: return Finish(TDownloadEnd::FileError, {}, result.Error);
    case TTransferEnd::Cancelled: return Finish(TDownloadEnd::Cancelled);
    case TTransferEnd::BadStatus:
      if (result.Head.Status == 416 && !restartedAfter416_) {
        // The partial file no longer fits the resource: start it over.
        restartedAfter416_ = true;
        file_->StartOver(source_.Urls[address_], {});
        return Attempt();
      }
      return TryAgainOrMoveOn(StatusReason(result.Head.Status), TransientStatus(result.Head.Status));
    case TTransferEnd::NoConnection: return TryAgainOrMoveOn(gbk::Literal("无法连接服务器"), true);
    case TTransferEnd::Cut: return TryAgainOrMoveOn(gbk::Literal("传输中断"), true);
    case TTransferEnd::Stalled: return TryAgainOrMoveOn(gbk::Literal("传输停滞"), true);
    case TTransferEnd::Untrusted: return TryAgainOrMoveOn(gbk::Literal("服务器证书无效"), false);
    case TTransferEnd::NotAllowed:
    case TTransferEnd::TooLarge: return TryAgainOrMoveOn(gbk::Literal("地址无效"), false);
  }
}

void TBookDownload::TryAgainOrMoveOn(const std::string& reason, bool transient) {
  if (transient && retries_ < retry_.Delays.size()) {
    const auto delay = retry_.Delays[retries_++];
    loop_->After(delay, [this] { Attempt(); });
    return;
  }
  if (address_ + 1 < source_.Urls.size()) {
    ++address_;
    retries_ = 0;
    restartedAfter416_ = false;
    return Attempt();
  }
  Finish(TDownloadEnd::Failed, reason);
}

bool TBookDownload::Continuable() const {
  for (const std::string& url : source_.Urls)
    if (file_->ResumeFrom(url)) return true;
  return false;
}

void TBookDownload::Finish(TDownloadEnd end, const std::string& reason, std::exception_ptr error) {
  TDownloadOutcome outcome;
  outcome.End = end;
  outcome.Url = end == TDownloadEnd::Done ? source_.Urls[address_] : source_.Urls.front();
  outcome.Reason = reason;
  outcome.Error = std::move(error);
  outcome.Fetched = fetched_;
  // Bytes that no later try can continue are no use to keep.
  if (file_ && end != TDownloadEnd::Done && !Continuable()) file_->Remove();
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
