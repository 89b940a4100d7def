// A reply the sample service cannot give: a book cut short on every try
// fails, says why in panel 2 and leaves no file, since nothing of it can be
// continued without a validator.
#include <gtest/gtest.h>

#include "catalogue/Download.h"
#include "support/BookServer.h"
#include "support/BookWindowFixture.h"
#include "support/TestServer.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using DownloadReplies = BookWindowFixture;

TEST_F(DownloadReplies, ABookCutOnEveryTryFailsAndLeavesNoFile) {
  TestServer cutting(folder_ / "cut-ca.pem");
  // A PDF's first half, of the whole length it announces.
  cutting.Https().Get(R"(/edu_product/esp/assets_document/cut\.pkg/pdf\.pdf)", [](const httplib::Request&,
                                                                                  httplib::Response& res) {
    res.set_content_provider(100000, "application/pdf", [](std::size_t offset, std::size_t, httplib::DataSink& sink) {
      if (offset > 0) return false;
      const std::string half = Pdf(50000);
      sink.write(half.data(), half.size());
      return true;
    });
  });
  cutting.Start();
  settings_.ResourceHost = cutting.Host();
  settings_.Fetch.ExtraCaBundle = folder_ / "cut-ca.pem";
  settings_.Retry.Delays = {10ms, 20ms, 40ms};
  auto& w = Loaded({{"书", "版", "cut"}});
  const std::string hint = View().log.front();
  const std::string url = PdfUrl(settings_.ResourceHost, "cut");
  w.btnOpenClick();

  EXPECT_EQ(FilesIn(Books()), std::vector<fs::path>{});
  EXPECT_TRUE(View().opened.empty());
  EXPECT_EQ(Panel(2), "下载失败：传输中断");
  EXPECT_EQ(Panel(3), "下载失败 " + url);
  EXPECT_EQ(View().log, (std::vector<std::string>{url, hint, ""}));
  EXPECT_FALSE(w.InFolder(1));
}

}  // namespace
