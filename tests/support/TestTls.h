#pragma once
// A throw-away certificate authority and a server certificate it signed for
// 127.0.0.1 and localhost, made in memory for servers that tests start.

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <filesystem>
#include <string>

class TestTls {
 public:
  TestTls();
  ~TestTls();
  TestTls(const TestTls&) = delete;
  TestTls& operator=(const TestTls&) = delete;

  X509* ServerCert() const { return serverCert_; }
  EVP_PKEY* ServerKey() const { return serverKey_; }
  std::string CaPem() const;

  // Writes the authority's certificate as PEM, for the client to trust.
  void WriteCaPem(const std::filesystem::path& file) const;

 private:
  EVP_PKEY* caKey_ = nullptr;
  X509* caCert_ = nullptr;
  EVP_PKEY* serverKey_ = nullptr;
  X509* serverCert_ = nullptr;
};
