#pragma once
// The window's logic over a recording window and a fresh program folder.
// Without books.xl the import fails at once: nothing listens at its
// service until a test says otherwise.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "support/BooksFixture.h"
#include "support/RecordingWindow.h"
#include "support/SampleService.h"
#include "support/TempDir.h"
#include "window/BookWindow.h"

class BookWindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // A writable program folder keeps its files beside the program.
    std::filesystem::create_directories(folder_ / "program");
    settings_.Places = DataPlacesFor(folder_ / "program");
    settings_.CatalogueHost = "127.0.0.1:1";
    settings_.ResourceHost = "127.0.0.1:1";
  }

  void TearDown() override { window_.reset(); }

  // The window is made on first use, so a test can prepare the folder and
  // the settings before it.
  TBookWindow& Window() {
    if (!window_) {
      window_ = std::make_unique<TBookWindow>(settings_, *view_);
      window_->FormCreate();
    }
    return *window_;
  }

  // The window after its start-up load.
  TBookWindow& Started() {
    TBookWindow& w = Window();
    w.Timer1Timer();
    return w;
  }

  // The window with `books` listed from books.xl, row `row` current.
  TBookWindow& Loaded(const std::vector<FixtureBook>& books, int row = 1) {
    WriteBooksFile(Folder() / "books.xl", books);
    TBookWindow& w = Started();
    view_->currentRow = row;
    return w;
  }

  // A window made again over the same folder, as at the next start.
  TBookWindow& Restarted() {
    window_.reset();
    view_ = std::make_unique<RecordingWindow>();
    return Started();
  }

  // Books and page images from the sample service the test run started,
  // trusted as the program trusts its service.
  SampleService UseSampleService() {
    SampleService service = SampleService::Load(SAMPLE_SERVICE_DIR);
    settings_.ResourceHost = service.host;
    settings_.Fetch.ExtraCaBundle = service.caBundle;
    return service;
  }

  const std::filesystem::path& Folder() const { return settings_.Places.CatalogueFolder; }
  std::filesystem::path Books() const { return settings_.Places.BooksFolder; }
  // The names of the files in `folder`, sorted, less those that only hold
  // another file's attributes (Windows keeps them in a file beside it).
  static std::vector<std::filesystem::path> FilesIn(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
      if (!entry.path().filename().u8string().ends_with(u8".chengye-attributes"))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  // The file of the only book of this title and edition (UTF-8).
  std::filesystem::path Local(const std::string& title, const std::string& edition) const {
    return Books() / platform::PathOfName(title + "_" + edition + ".pdf");
  }
  RecordingWindow& View() { return *view_; }
  const std::string& Panel(int panel) { return view_->panels[panel]; }

  TempDir folder_;
  TWindowSettings settings_;
  std::unique_ptr<RecordingWindow> view_ = std::make_unique<RecordingWindow>();
  std::unique_ptr<TBookWindow> window_;
};
