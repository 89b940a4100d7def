// Books downloaded by the Windows build, under wine, from the sample service
// that runs natively (the CTest fixture windows_sample_service, named
// localhost): whole and byte for byte, continued after a cut where the cut
// left off, and twice at once without harm.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "catalogue/Download.h"
#include "download/BookDownload.h"
#include "download/PartialFile.h"
#include "files/FileAttributes.h"
#include "net/Waiter.h"
#include "platform/FileAttributes.h"
#include "platform/Files.h"
#include "support/Gbk.h"
#include "support/SampleService.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using download::TDownloadEnd;

// Why a download ended as it did, for a failure's message.
std::string Why(const download::TDownloadOutcome& outcome) {
  if (!outcome.Error) return outcome.Reason;
  try {
    std::rethrow_exception(outcome.Error);
  } catch (const std::exception& error) {
    return error.what();
  }
}

class DownloadFromService : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_.ExtraCaBundle = service_.caBundle;
    fs::create_directories(books_);
  }

  std::string Url(const std::string& id) const { return PdfUrl(service_.host, id); }
  std::string Served(const std::string& id) const {
    return ReadFileBytes(service_.www / "edu_product/esp/assets_document" / (id + ".pkg") / "pdf.pdf");
  }
  std::vector<std::wstring> NamesInBooks() const {
    std::vector<std::wstring> names;
    for (const auto& entry : fs::directory_iterator(books_)) names.push_back(entry.path().filename().wstring());
    std::sort(names.begin(), names.end());
    return names;
  }
  // What nginx answered, a line each: "<status> <bytes> "<Range>" <path>".
  static std::vector<std::string> Transfers() {
    std::ifstream log(fs::path(SAMPLE_SERVICE_DIR) / "logs" / "transfers.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);) lines.push_back(line);
    return lines;
  }
  // Those for `id` from line `from` on, without their path.
  static std::vector<std::string> TransfersOf(std::size_t from, const std::string& id) {
    std::vector<std::string> found;
    const std::vector<std::string> lines = Transfers();
    for (std::size_t i = from; i < lines.size(); ++i)
      if (lines[i].find("/" + id + ".pkg/") != std::string::npos)
        found.push_back(lines[i].substr(0, lines[i].rfind(' ')));
    return found;
  }

  const SampleService service_ = SampleService::Load(SAMPLE_SERVICE_DIR);
  TempDir dir_;
  fs::path books_ = dir_ / "assets";
  net::TFetchSettings settings_;
};

// The catalogue's title and edition name the file, in Chinese, without the
// characters Windows forbids; the finished book records where it came from
// beside it, and nothing else.
TEST_F(DownloadFromService, ABookArrivesWholeUnderItsName) {
  const fs::path book = books_ / platform::PathOfName(BookFileName(G("数学七年级上册?"), G("人教版")));
  const auto outcome = download::DownloadBook({{Url("size-9999")}, book}, settings_, {}, {}, {});
  ASSERT_EQ(outcome.End, TDownloadEnd::Done) << Why(outcome);
  EXPECT_TRUE(ReadFileBytes(book) == Served("size-9999"));
  EXPECT_EQ(NamesInBooks(), (std::vector<std::wstring>{L"数学七年级上册__人教版.pdf",
                                                       L"数学七年级上册__人教版.pdf.chengye-attributes"}));
  EXPECT_EQ(platform::FileAttribute(book, OriginAttribute), Url("size-9999"));
  EXPECT_EQ(platform::FileAttribute(book, WorkingFileAttribute), "");
  EXPECT_EQ(platform::FileAttribute(book, "user.chengye-textbooks.validator"), "");
}

// A download stopped halfway keeps its bytes, and where they came from
// beside them; the next one asks for the rest only and ends with the whole
// book.
TEST_F(DownloadFromService, ACutDownloadContinuesWhereItStopped) {
  const fs::path book = books_ / u8"物理八年级上册_人教版.pdf";
  const download::TBookSource source{{Url("slow-20mb-3")}, book};
  net::TCancelSource cancel;
  net::TBlockingWaiter waiter;
  net::TFetchHooks hooks;
  hooks.Cancel = &cancel;
  hooks.Waiter = &waiter;
  const auto first = download::DownloadBook(source, settings_, {}, hooks, [&](const download::TDownloadProgress& p) {
    if (p.Bytes >= (2u << 20)) cancel.Cancel();
  });
  ASSERT_EQ(first.End, TDownloadEnd::Cancelled) << Why(first);
  const fs::path partial = download::TPartialFile::PartialPathOf(book);
  const std::uintmax_t kept = fs::file_size(partial);
  EXPECT_GE(kept, 2u << 20);
  EXPECT_EQ(NamesInBooks(), (std::vector<std::wstring>{L"物理八年级上册_人教版.pdf.part",
                                                       L"物理八年级上册_人教版.pdf.part.chengye-attributes"}));
  EXPECT_NE(ReadFileBytes(partial.parent_path() / (partial.filename().wstring() + L".chengye-attributes"))
                .find(Url("slow-20mb-3")),
            std::string::npos)
      << "the address is kept beside the bytes";

  const std::size_t logStart = Transfers().size();
  const auto second = download::DownloadBook(source, settings_, {}, {}, {});
  ASSERT_EQ(second.End, TDownloadEnd::Done) << Why(second);
  EXPECT_TRUE(ReadFileBytes(book) == Served("big-20mb"));
  EXPECT_EQ(NamesInBooks(),
            (std::vector<std::wstring>{L"物理八年级上册_人教版.pdf", L"物理八年级上册_人教版.pdf.chengye-attributes"}));
  // The first one's line may come late, when nginx notices its cut.
  std::vector<std::string> ranges = TransfersOf(logStart, "slow-20mb-3");
  std::erase_if(ranges, [](const std::string& line) { return !line.starts_with("206 "); });
  EXPECT_EQ(ranges, std::vector<std::string>{"206 " + std::to_string(20971520 - kept) +
                                             " \"bytes=" + std::to_string(kept) + "-\""});
}

// A second download of a book while the first runs (a second copy of the
// program): while the first holds its partial file, Windows' lock keeps the
// second out of it; the two may finish at the same moment, where Windows
// lets no rename replace a file still open. Both end with the whole book,
// and its address beside it.
TEST_F(DownloadFromService, TwoDownloadsOfOneBookAtOnceBothEndWithTheWholeBook) {
  const fs::path book = books_ / u8"化学九年级上册_人教版.pdf";
  const download::TBookSource source{{Url("big-20mb")}, book};
  download::TDownloadOutcome inner;
  bool started = false;
  net::TBlockingWaiter waiter;
  net::TFetchHooks hooks;
  hooks.Waiter = &waiter;
  const auto outer = download::DownloadBook(source, settings_, {}, hooks, [&](const download::TDownloadProgress&) {
    if (started) return;
    started = true;
    inner = download::DownloadBook(source, settings_, {}, {}, {});
  });
  EXPECT_EQ(inner.End, TDownloadEnd::Done) << Why(inner);
  EXPECT_EQ(outer.End, TDownloadEnd::Done) << Why(outer);
  EXPECT_TRUE(ReadFileBytes(book) == Served("big-20mb"));
  EXPECT_EQ(NamesInBooks(),
            (std::vector<std::wstring>{L"化学九年级上册_人教版.pdf", L"化学九年级上册_人教版.pdf.chengye-attributes"}));
}

}  // namespace
