#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <chrono>
#include <thread>

#include "catalogue/Import.h"
#include "support/Eventually.h"
#include "support/Gbk.h"
#include "support/SampleService.h"
#include "support/TestServer.h"
#include "support/WindowFixture.h"
#include "ui/DropDownList.h"
#include "ui/StatusBar.h"
#include "ui/UnitStringGrid.h"

namespace {

using ImportInWindow = WindowFixture;

TEST_F(ImportInWindow, FirstStartFetchesTheCatalogueFromTheService) {
  const SampleService service = SampleService::Load();
  settings_.CatalogueHost = service.host;
  settings_.Fetch.ExtraCaBundle = service.caBundle;
  auto& w = Window();
  EXPECT_TRUE(Eventually([&] { return w.StatusBar1->PanelText(1) == QString::fromUtf8("总数 3000"); }, 20000));
  EXPECT_EQ(w.StatusBar1->PanelText(2), QString::fromUtf8("读取完成"));
  EXPECT_EQ(w.sgBooks->RowCount(), 3001);
  EXPECT_EQ(w.sgBooks->Cells(1, 1), G("数学一年级上册"));
  EXPECT_TRUE(w.StatusBar1->PanelText(4).startsWith(QString::fromUtf8("大小 ")));
  EXPECT_TRUE(w.close());
  EXPECT_EQ(std::filesystem::file_size(Folder() / "books.xl"), 1050000u);
}

TEST_F(ImportInWindow, AFailedImportListsNothingAndSavesNothing) {
  auto& w = Started();
  EXPECT_EQ(w.StatusBar1->PanelText(2), QString::fromUtf8("读取版本数据失败"));
  EXPECT_EQ(w.sgBooks->RowCount(), 3000);
  EXPECT_EQ(w.StatusBar1->PanelText(1), QString());
  EXPECT_TRUE(w.close());
  EXPECT_FALSE(std::filesystem::exists(Folder() / "books.xl"));
}

// A catalogue whose second part file arrives slowly, so the user can work
// the window while the import waits for it.
class SlowCatalogue : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    server_ = std::make_unique<TestServer>(folder_ / "ca.pem");
    server_->Https().Get("/zxx/ndrs/resources/tch_material/version/data_version.json", [this](const httplib::Request&,
                                                                                              httplib::Response& res) {
      res.set_content("{\"urls\":\"" + server_->Url("/p1.json") + "," + server_->Url("/p2.json") + "\"}",
                      "application/json");
    });
    server_->Https().Get("/p1.json", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(R"([{"id":"a","title":"语文一年级上册"},{"id":"b","title":"数学一年级上册"}])",
                      "application/json");
    });
    server_->Https().Get("/p2.json", [](const httplib::Request&, httplib::Response& res) {
      const std::string body = R"([{"id":"c","title":"语文二年级上册"}])";
      res.set_content_provider(body.size(), "application/json",
                               [body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                                 std::this_thread::sleep_for(std::chrono::milliseconds(offset == 0 ? 600 : 0));
                                 sink.write(body.data() + offset, body.size() - offset);
                                 return true;
                               });
    });
    server_->Start();
    settings_.CatalogueHost = server_->Host();
    settings_.Fetch.ExtraCaBundle = folder_ / "ca.pem";
  }

  // Runs `action` once the import waits for the second part file.
  void DuringTheSecondPart(std::function<void()> action) {
    auto* poll = new QTimer(&Window());
    QObject::connect(poll, &QTimer::timeout, poll, [this, poll, action] {
      if (Window().StatusBar1->PanelText(2) != QString::fromUtf8("读取数据中 ...2/2")) return;
      poll->stop();
      action();
    });
    poll->start(20);
  }

  std::unique_ptr<TestServer> server_;
};

TEST_F(SlowCatalogue, AFilterDuringTheImportListsTheBooksStoredSoFar) {
  auto& w = Window();
  QString during;
  int rowsDuring = 0;
  DuringTheSecondPart([&] {
    w.cbxKM->setFocus();
    QTest::keyClick(w.cbxKM, Qt::Key_Down);  // 语文
    during = w.StatusBar1->PanelText(1);
    rowsDuring = w.sgBooks->RowCount();
  });
  Started();
  EXPECT_EQ(w.StatusBar1->PanelText(2), QString::fromUtf8("读取完成"));
  EXPECT_EQ(during, QString::fromUtf8("当前 1"));
  EXPECT_EQ(rowsDuring, 2);
  // The import goes on and ends with its own total.
  EXPECT_EQ(w.StatusBar1->PanelText(1), QString::fromUtf8("总数 3"));
  EXPECT_EQ(w.sgBooks->RowCount(), 4);
  EXPECT_EQ(w.sgBooks->Cells(1, 3), G("语文二年级上册"));
}

TEST_F(SlowCatalogue, ACloseDuringTheImportSavesWhatIsListedAndTheWindowStaysUntilItEnds) {
  auto& w = Window();
  w.show();
  bool visibleAfterClose = false;
  DuringTheSecondPart([&] {
    w.close();
    visibleAfterClose = w.isVisible();
  });
  EXPECT_TRUE(Eventually([&] { return w.StatusBar1->PanelText(2) == QString::fromUtf8("读取完成"); }, 10000));
  EXPECT_TRUE(visibleAfterClose);

  auto saved = std::make_unique<TBookTable>();
  LoadBooks(*saved, Folder() / "books.xl");
  EXPECT_EQ(std::filesystem::file_size(Folder() / "books.xl"), 1050000u);
  EXPECT_EQ((*saved)[2].Title.View(), G("数学一年级上册"));
  EXPECT_TRUE((*saved)[3].Title.Empty()) << "the book imported after the close was not saved";
}

}  // namespace
