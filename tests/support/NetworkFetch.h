#pragma once
// A catalogue import's fetch over the program's own FetchUrl, with the
// failure's words as the window and the companion give them.

#include "catalogue/Import.h"
#include "net/FetchUrl.h"

inline TFetchBody NetworkFetch(const net::TFetchSettings& settings, net::TFetchHooks hooks = {}) {
  return [settings, hooks](const std::string& url, std::size_t padding) {
    std::optional<net::TFailureCause> cause;
    net::TFetchHooks withCause = hooks;
    withCause.Failure = &cause;
    TFetchedFile file{net::FetchUrl(url, padding, settings, withCause), {}};
    if (cause) file.Failure = net::CauseText(*cause);
    return file;
  };
}
