// The fetch as the Windows build makes it, over libcurl's Schannel, against
// the native TLS server that tls-reply-server runs (tests/windows/host).
// Test certificates name localhost: libcurl's Schannel matches host names
// only, never an address.

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "net/FetchUrl.h"
#include "net/TransferLoop.h"
#include "support/ReplyCases.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) throw std::runtime_error(std::string(name) + " is not set: run this under tls-reply-server");
  return value;
}

std::string ReplyUrl(const std::string& host, const std::string& reply) {
  return "https://" + host + ":" + Variable("REPLY_SERVER_PORT") + "/reply/" + reply;
}

fs::path Certificates() { return fs::path(Variable("TEST_CERTIFICATES")); }

bool UnderWine() {
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

class FetchOverSchannel : public ::testing::TestWithParam<TReplyCase> {};

// Wine's Schannel never tells libcurl of a peer's close_notify, so there a
// body that ends with its connection is never proven whole: it fails,
// which is safe. Only a real Windows shows the proven half.
std::optional<std::string> ExpectedHere(const TReplyCase& reply) {
  if (reply.CloseCleanly && UnderWine()) return std::nullopt;
  return reply.Text;
}

TEST_P(FetchOverSchannel, TakesOnlyAProvenWholeBody) {
  net::TFetchSettings settings;
  settings.ExtraCaBundle = Certificates() / "ca.pem";
  // As the Linux tests have them: the stalling cases end soon, a slow
  // handshake is no stall.
  settings.StallWindow = 1000ms;
  settings.StallBytes = 1000;
  settings.MaxTextBody = 256 * 1024;
  const auto start = Clock::now();
  const auto body = net::FetchUrl(ReplyUrl("localhost", GetParam().Name), 0, settings, {});
  EXPECT_LT(Clock::now() - start, 5s) << "every case ends promptly";
  const auto expected = ExpectedHere(GetParam());
  ASSERT_EQ(body.has_value(), expected.has_value());
  if (expected) {
    EXPECT_EQ(body->size(), expected->size());
    EXPECT_TRUE(*body == *expected);
  }
}

INSTANTIATE_TEST_SUITE_P(Replies, FetchOverSchannel, ::testing::ValuesIn(ReplyCases()),
                         [](const auto& p) { return std::string(p.param.Name); });

class DiscardingSink : public net::TReplySink {
 public:
  bool Head(const net::TReplyHead&) override { return true; }
  bool Body(const char*, std::size_t) override { return true; }
};

net::TTransferEnd EndOfFetch(const std::string& url, const fs::path& caBundle) {
  net::TFetchSettings settings;
  settings.ExtraCaBundle = caBundle;
  net::TTransferLoop loop(settings);
  net::TTransferRequest request;
  request.Url = url;
  DiscardingSink sink;
  net::TTransferEnd end = net::TTransferEnd::Cancelled;
  loop.Start(request, sink, [&](const net::TTransferResult& result) { end = result.End; });
  loop.Run();
  return end;
}

// A CA bundle is the only trust there is: the server's own authority, and
// only for the name its certificate gives.
struct TrustCase {
  const char* name;
  const char* host;
  const char* bundle;  // in the test certificates' folder
  net::TTransferEnd end;
};

void PrintTo(const TrustCase& c, std::ostream* os) { *os << c.name; }

class SchannelTrust : public ::testing::TestWithParam<TrustCase> {};

TEST_P(SchannelTrust, OnlyTheBundlesAuthorityForTheNameItSigned) {
  const TrustCase& c = GetParam();
  EXPECT_EQ(EndOfFetch(ReplyUrl(c.host, "Chunked"), Certificates() / c.bundle), c.end);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SchannelTrust,
    ::testing::Values(TrustCase{"TheServersAuthority", "localhost", "ca.pem", net::TTransferEnd::Complete},
                      TrustCase{"AnotherAuthority", "localhost", "other-ca.pem", net::TTransferEnd::Untrusted},
                      TrustCase{"ABundleWithoutCertificates", "localhost", "no-certificate.pem",
                                net::TTransferEnd::Untrusted},
                      TrustCase{"AMissingBundle", "localhost", "missing.pem", net::TTransferEnd::Untrusted},
                      // Resolved to loopback by libcurl itself, but not the
                      // name the certificate gives.
                      TrustCase{"AnotherName", "elsewhere.localhost", "ca.pem", net::TTransferEnd::Untrusted}),
    [](const auto& p) { return std::string(p.param.name); });

// The bundle ships beside the program, whose folder may have any name:
// libcurl gets it as UTF-8, whatever the system's code page.
TEST(SchannelTrust, ABundleInAFolderWithAChineseName) {
  TempDir dir;
  const fs::path folder = dir.path() / u8"澄页教科书 证书";
  fs::create_directory(folder);
  fs::copy_file(Certificates() / "ca.pem", folder / "ca.pem");
  EXPECT_EQ(EndOfFetch(ReplyUrl("localhost", "Chunked"), folder / "ca.pem"), net::TTransferEnd::Complete);
}

}  // namespace
