// Panel 2 while a batch of ticked books runs, read from the panel's
// history. The batch renews the text at its ticks (every 100 ms), so a
// share between 0 and 100 shows only while some book is still on its way
// at a tick: a book held at its middle by the server until the test has
// seen that share makes it so, on any machine.
#include <gtest/gtest.h>

#include <regex>

#include "catalogue/Download.h"
#include "support/BookServer.h"
#include "support/BookWindowFixture.h"
#include "support/Gate.h"
#include "support/TestServer.h"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kBookSize = 200000;

class BatchProgress : public BookWindowFixture {
 protected:
  void SetUp() override {
    BookWindowFixture::SetUp();
    server_.Https().Get(
        R"(/edu_product/esp/assets_document/whole\.pkg/pdf\.pdf)",
        [this](const httplib::Request&, httplib::Response& res) { res.set_content(book_, "application/pdf"); });
    // The first half, then the rest once the gate opens.
    server_.Https().Get(R"(/edu_product/esp/assets_document/held\.pkg/pdf\.pdf)",
                        [this](const httplib::Request&, httplib::Response& res) {
                          res.set_content_provider(book_.size(), "application/pdf",
                                                   [this](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                                     const std::size_t half = book_.size() / 2;
                                                     if (offset >= half) held_.Wait();
                                                     const std::size_t end = offset < half ? half : book_.size();
                                                     sink.write(book_.data() + offset, end - offset);
                                                     return true;
                                                   });
                        });
    server_.Start();
    settings_.ResourceHost = server_.Host();
    settings_.Fetch.ExtraCaBundle = folder_ / "ca.pem";
  }

  void TearDown() override {
    held_.Open();
    BookWindowFixture::TearDown();
  }

  TestServer server_{folder_ / "ca.pem"};
  const std::string book_ = Pdf(kBookSize);
  Gate held_;
};

// "下载中 k/2", then "下载中 k/2 … p%" once a reply has told its length,
// the books ended counting up; at the end the count of books.
TEST_F(BatchProgress, PanelTwoCountsBooksAndBytesWhileTheBatchRuns) {
  auto& w = Loaded({{"大书甲", "人教版", "whole"}, {"大书乙", "人教版", "held"}});
  w.TickAllListed();
  const std::regex running("^下载中 ([0-2])/2(?: … ([0-9]+)%)?$");
  auto partShown = [&] {
    for (const std::string& text : View().PanelHistory(2)) {
      std::smatch match;
      if (std::regex_match(text, match, running) && match[2].matched) {
        const int p = std::stoi(match[2]);
        if (p > 0 && p < 100) return true;
      }
    }
    return false;
  };
  // A book that arrives is marked at once, while the batch goes on.
  bool markedAtOnce = false;
  View().waiter.At([&] { return View().log.size() == 3; },
                   [&] {
                     const int row = View().log[1] == PdfUrl(server_.Host(), "whole") ? 1 : 2;
                     markedAtOnce = w.RowTextColor(row).has_value() && !w.RowTextColor(3 - row).has_value();
                   });
  View().waiter.At(partShown, [&] { held_.Open(); });
  const std::size_t before = View().PanelHistory(2).size();
  w.btnOpenClick();
  EXPECT_TRUE(View().waiter.ScriptDone()) << "a share between 0 and 100 showed while the book was held";

  const std::vector<std::string> history = View().PanelHistory(2);
  const std::vector<std::string> texts(history.begin() + static_cast<std::ptrdiff_t>(before), history.end());
  ASSERT_GE(texts.size(), 3u);
  EXPECT_EQ(texts.front(), "下载中 0/2");
  EXPECT_EQ(texts.back(), "下载完成 2 本");
  int ended = 0;
  for (std::size_t i = 0; i + 1 < texts.size(); ++i) {
    std::smatch match;
    ASSERT_TRUE(std::regex_match(texts[i], match, running)) << texts[i];
    EXPECT_GE(std::stoi(match[1]), ended) << texts[i];
    ended = std::stoi(match[1]);
    if (i > 1) {
      EXPECT_NE(texts[i], texts[i - 1]) << "a text is shown when it changes";
    }
  }
  EXPECT_TRUE(markedAtOnce);
  EXPECT_EQ(w.Ticks().Count(), 0u);
  EXPECT_TRUE(ReadFileBytes(Local("大书乙", "人教版")) == book_);
  EXPECT_TRUE(ReadFileBytes(Local("大书甲", "人教版")) == book_);
  EXPECT_EQ(View().opened, std::vector<fs::path>{Books()});
}

// Panel 4 from the batch's start: "大小 0", then the bytes so far with the
// batch's rate once two ticks have measured it (the second book held at
// its middle until the test has seen a rate), and at the end the bytes
// alone, never an old fetch's size.
TEST_F(BatchProgress, PanelFourShowsTheBatchsBytesAndRateWhileItRuns) {
  auto& w = Loaded({{"大书甲", "人教版", "whole"}, {"大书乙", "人教版", "held"}});
  w.TickAllListed();
  auto rateShown = [&] {
    for (const std::string& text : View().PanelHistory(4))
      if (text.starts_with("大小 ") && text.find("/s") != std::string::npos) return true;
    return false;
  };
  View().waiter.At(rateShown, [&] { held_.Open(); });
  const std::size_t before = View().PanelHistory(4).size();
  w.btnOpenClick();
  EXPECT_TRUE(View().waiter.ScriptDone()) << "a rate showed while the book was held";

  const std::vector<std::string> history = View().PanelHistory(4);
  ASSERT_GT(history.size(), before);
  EXPECT_EQ(history[before], "大小 0");
  EXPECT_EQ(history.back(), "大小 400,000") << "both books' bytes, and no rate once the batch is over";
}

// The window keeps its pace from one batch to the next: a server that takes
// two of its requests at once turns the third away while it serves the
// other two, and the batch, begun at three, ends at two, where the next
// one starts.
class BatchPaceInWindow : public BookWindowFixture {
 protected:
  void SetUp() override {
    BookWindowFixture::SetUp();
    const std::string url = server_.Url("assets_document");
    const std::size_t host = std::string("https://").size();
    settings_.ResourceHost = url.substr(host, url.find('/', host) - host);
    settings_.Fetch.ExtraCaBundle = folder_ / "ca.pem";
  }

  BookServer server_{folder_ / "ca.pem", Pdf(kBookSize)};
};

TEST_F(BatchPaceInWindow, TheNextBatchStartsWhereTheLastEnded) {
  // Slow enough books that the two still receive when the 503 goes.
  server_.SetConnectionRate(200e3);
  server_.AnswerTogether(3);
  server_.RefuseBeyond(2);
  server_.HoldRefusals();
  auto& w = Loaded({{"书甲", "人教版", "a"}, {"书乙", "人教版", "b"}, {"书丙", "人教版", "c"}});
  EXPECT_EQ(w.BatchPace().Count(), 3);
  w.TickAllListed();
  // The batch's bytes reach the window at a tick, after the batch saw them.
  View().waiter.At(
      [&] {
        const std::string& size = Panel(4);
        return size.starts_with("大小 ") && size != "大小 0";
      },
      [&] { server_.ReleaseRefusals(); });
  w.btnOpenClick();

  EXPECT_TRUE(View().waiter.ScriptDone());
  EXPECT_EQ(server_.TurnedAway(), 1);
  EXPECT_EQ(Panel(2), "下载完成 3 本") << "the book turned away is no failure";
  EXPECT_EQ(w.BatchPace().Count(), 2);
}

}  // namespace
