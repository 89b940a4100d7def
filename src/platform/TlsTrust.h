#pragma once
// The certificates a connection trusts. This depends on the TLS library
// libcurl is built with: OpenSSL on Linux, Schannel on Windows.
//
// Linux: the system's store plus, for a service with its own authority, the
// certificates of an extra bundle. Every connection shares one store per
// bundle, built on first use (reading the system's certificates takes longer
// than fetching a small file).
//
// Windows: without a bundle, the system's store, with every certificate of
// the chain checked for revocation. With a bundle, its certificates are the
// only roots (Schannel in libcurl puts a CA file in place of the system's
// store), and revocation is checked where the certificates say how, since a
// service's own authority seldom publishes revocation lists.
//
// On both, a bundle that holds no certificate fails every connection rather
// than falling back to the system's store.

#include <curl/curl.h>

#include <filesystem>

namespace platform {

// Makes `easy` verify its peer as above; libcurl's own defaults play no part.
void UseTlsTrust(CURL* easy, const std::filesystem::path& caBundle);

}  // namespace platform
