#pragma once
// A batch's books for tests: each a file of its own in a fresh books
// folder, all fetched from one BookServer, whose authority the fetches
// trust.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "BookServer.h"
#include "TempDir.h"
#include "download/BookDownload.h"
#include "net/Transfer.h"

class BatchFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    settings_.ExtraCaBundle = dir_ / "ca.pem";
    std::filesystem::create_directories(books_);
  }

  // Books 0 to count - 1, each from the server's first address.
  std::vector<download::TBookSource> Sources(BookServer& server, int count) const {
    std::vector<download::TBookSource> sources;
    for (int k = 0; k < count; ++k) sources.push_back({{server.Url("assets_document")}, Book(k)});
    return sources;
  }
  std::filesystem::path Book(int k) const { return books_ / ("book-" + std::to_string(k) + ".pdf"); }

  TempDir dir_;
  std::filesystem::path books_ = dir_ / "assets";
  net::TFetchSettings settings_;
};
