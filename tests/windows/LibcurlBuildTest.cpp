// The libcurl that scripts/windows-libraries.sh builds: its CMake build
// leaves out what it cannot find without a word, so the build's choices
// are checked here.

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <string_view>

namespace {

TEST(LibcurlForWindows, SchannelGzipAndUtf8FileNames) {
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  ASSERT_NE(info->ssl_version, nullptr);
  EXPECT_TRUE(std::string_view(info->ssl_version).starts_with("Schannel")) << info->ssl_version;
  EXPECT_TRUE(info->features & CURL_VERSION_LIBZ) << "gzip replies need zlib";
  EXPECT_TRUE(info->features & CURL_VERSION_UNICODE) << "the CA bundle's name is given as UTF-8";
  EXPECT_TRUE(info->features & CURL_VERSION_ASYNCHDNS) << "a name lookup must not hold up the transfer loop";
}

}  // namespace
