// F5 reaches the window's refresh wherever the focus is: the window's own
// part of it; what a refresh does is the window layer's (tests/window).
#include <gtest/gtest.h>

#include <QTest>
#include <mutex>

#include "catalogue/CatalogueCache.h"
#include "support/BooksFixture.h"
#include "support/Eventually.h"
#include "support/TestServer.h"
#include "support/WindowFixture.h"
#include "ui/StatusBar.h"
#include "ui/UnitStringGrid.h"

namespace {

constexpr const char* kVersionPath = "/zxx/ndrs/resources/tch_material/version/data_version.json";
constexpr const char* kVersion = R"({"version":1,"urls":"https://old.invalid/p.json"})";

class Refresh : public WindowFixture {
 protected:
  void SetUp() override {
    WindowFixture::SetUp();
    server_ = std::make_unique<TestServer>(folder_ / "ca.pem");
    server_->Https().Get(kVersionPath, [this](const httplib::Request&, httplib::Response& res) {
      {
        const std::lock_guard lock(mutex_);
        ++asked_;
      }
      res.set_content(kVersion, "application/json");
    });
    server_->Start();
    settings_.Window.CatalogueHost = server_->Host();
    settings_.Window.Fetch.ExtraCaBundle = folder_ / "ca.pem";
  }
  int Asked() {
    const std::lock_guard lock(mutex_);
    return asked_;
  }

  std::unique_ptr<TestServer> server_;
  std::mutex mutex_;
  int asked_ = 0;
};

TEST_F(Refresh, F5InTheListAsksTheServiceForItsVersionFile) {
  SaveCatalogue(*BooksTable(NumberedBooks(3)), std::string(kVersion), settings_.Window.Places);
  auto& w = Started();
  w.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
  // What a window manager does when the window is clicked; there is none.
  QApplication::setActiveWindow(&w);
  QTest::keyClick(w.sgBooks, Qt::Key_F5);
  ASSERT_TRUE(Eventually([&] { return w.StatusBar1->PanelText(2) == QString::fromUtf8("书目已是最新"); }));
  EXPECT_EQ(Asked(), 1);
  EXPECT_EQ(w.StatusBar1->PanelText(1), QString::fromUtf8("总数 3"));
}

}  // namespace
