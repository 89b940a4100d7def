#pragma once
// What the window's logic is given when the window is made: where its
// files are, its service, and its way onto the network, which tests
// replace.

#include <functional>
#include <optional>
#include <string>

#include "catalogue/DataPlaces.h"
#include "download/BookDownload.h"
#include "net/FetchUrl.h"

struct TWindowSeams {
  // A catalogue file's or a page image's bytes as net::FetchUrl fetches
  // them, and a book as download::DownloadBook downloads it; the window adds
  // its own progress, waiting and cancelling hooks.
  using TFetch = std::function<std::optional<std::string>(
      const std::string& url, std::size_t padding, const net::TFetchSettings& settings, const net::TFetchHooks& hooks)>;
  using TDownload = std::function<download::TDownloadOutcome(
      const download::TBookSource& source, const net::TFetchSettings& settings, const download::TRetryPolicy& retry,
      const net::TFetchHooks& hooks, const std::function<void(const download::TDownloadProgress&)>& progress)>;
  TFetch Fetch = &net::FetchUrl;
  TDownload Download = &download::DownloadBook;
};

struct TWindowSettings {
  TDataPlaces Places;
  std::string CatalogueHost;
  std::string ResourceHost;
  net::TFetchSettings Fetch;
  download::TRetryPolicy Retry;
  TWindowSeams Seams;
};
