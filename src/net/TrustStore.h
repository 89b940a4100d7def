#pragma once
// The certificates a connection trusts: the system's, plus those of an extra
// bundle for a service with its own authority.

#include <curl/curl.h>

#include <filesystem>

namespace net {

// Makes `easy` verify its peer against the shared store for `extraBundle`
// alone; libcurl loads no certificates of its own. Every connection shares
// one store per bundle, built on first use: reading the system's
// certificates takes longer than fetching a small file. A bundle that holds
// no certificate fails every connection rather than trusting the system's
// store alone.
void UseTrustStore(CURL* easy, const std::filesystem::path& extraBundle);

}  // namespace net
