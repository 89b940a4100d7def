#pragma once
// A main window over a fresh program folder, with the error box replaced by
// a recorder and the desktop's "open" by a list of the files it was given.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "support/Eventually.h"
#include "support/TempDir.h"
#include "ui/ErrorReport.h"
#include "ui/StatusBar.h"
#include "ui/UnitMain.h"

class WindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    error_report::SetHandler(
        [this](const QString& caption, const QString& text) { errors_.emplace_back(caption, text); });
    // A writable program folder keeps its files beside the program.
    std::filesystem::create_directories(folder_ / "program");
    settings_.Window.Places = DataPlacesFor(folder_ / "program");
    // Nothing listens there: without books.xl the import fails at once.
    settings_.Window.CatalogueHost = "127.0.0.1:1";
    settings_.Window.ResourceHost = "127.0.0.1:1";
    settings_.Desktop.OpenDocument = [this](const std::filesystem::path& path, const TOpenEnded& ended) {
      opened_.push_back(path);
      if (ended) openEnds_.push_back(ended);
    };
  }

  void TearDown() override {
    window_.reset();
    error_report::SetHandler({});
  }

  // The window is made on first use, so a test can prepare the folder and
  // the settings before it.
  TfrmMain& Window() {
    if (!window_) window_ = std::make_unique<TfrmMain>(settings_);
    return *window_;
  }

  // The window after its start-up load. The one-second wait for it is what
  // the timer's own tests check; the others run the load at once.
  TfrmMain& Started() {
    auto& w = Window();
    if (w.Timer1->isActive()) {
      w.Timer1->stop();
      w.Timer1Timer();
    }
    return w;
  }

  // The window on screen, with its browser started (which happens once the
  // list has been painted).
  TfrmMain& Shown() {
    auto& w = Window();
    w.show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(&w));
    EXPECT_TRUE(Eventually([&] { return w.WebBrowser1 != nullptr; })) << "the browser never started";
    return w;
  }

  const std::filesystem::path& Folder() const { return settings_.Window.Places.CatalogueFolder; }
  const std::vector<std::pair<QString, QString>>& Errors() const { return errors_; }
  const std::vector<std::filesystem::path>& Opened() const { return opened_; }
  // Ends the oldest opening still under way, as the desktop would.
  void EndOpening(const TOpenOutcome& outcome) {
    ASSERT_FALSE(openEnds_.empty());
    const TOpenEnded ended = openEnds_.front();
    openEnds_.erase(openEnds_.begin());
    ended(outcome);
  }

  TempDir folder_;
  TMainSettings settings_;
  std::unique_ptr<TfrmMain> window_;
  std::vector<std::pair<QString, QString>> errors_;
  std::vector<std::filesystem::path> opened_;
  std::vector<TOpenEnded> openEnds_;
};
