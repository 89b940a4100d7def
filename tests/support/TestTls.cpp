#include "TestTls.h"

#include <openssl/ec.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <fstream>
#include <stdexcept>

namespace {

EVP_PKEY* NewKey() {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  if (!key) throw std::runtime_error("cannot make a test key");
  return key;
}

void AddExtension(X509* cert, X509* issuer, int nid, const char* value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // "hash" and "keyid" are worked out from these certificates, so the subject's public key must
  // already be set.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
  if (!ext) throw std::runtime_error("cannot make a certificate extension");
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

// Whether the certificate's ECDSA signature has an r and an s of the curve's
// full 32 bytes. Wine's certificate check hands r and s to its verifier as
// they are decoded, so one with a leading zero byte (about one signature in
// 128) reads as a bad signature there, and a Windows test run that drew such
// a certificate failed every trusted fetch.
bool FullLengthSignature(const X509* cert) {
  const ASN1_BIT_STRING* signature = nullptr;
  X509_get0_signature(&signature, nullptr, cert);
  const unsigned char* der = ASN1_STRING_get0_data(signature);
  ECDSA_SIG* parts = d2i_ECDSA_SIG(nullptr, &der, ASN1_STRING_length(signature));
  if (!parts) throw std::runtime_error("cannot read a test certificate's signature");
  const bool full = BN_num_bytes(ECDSA_SIG_get0_r(parts)) == 32 && BN_num_bytes(ECDSA_SIG_get0_s(parts)) == 32;
  ECDSA_SIG_free(parts);
  return full;
}

X509* NewCert(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, long serial) {
  X509* cert = X509_new();
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
  X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
  X509_gmtime_adj(X509_getm_notAfter(cert), 7L * 24 * 3600);
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
  X509* signer = issuer ? issuer : cert;
  X509_set_issuer_name(cert, X509_get_subject_name(signer));
  if (!issuer) {
    AddExtension(cert, cert, NID_basic_constraints, "critical,CA:TRUE");
    AddExtension(cert, cert, NID_key_usage, "critical,keyCertSign,cRLSign");
    AddExtension(cert, cert, NID_subject_key_identifier, "hash");
  } else {
    AddExtension(cert, signer, NID_basic_constraints, "critical,CA:FALSE");
    AddExtension(cert, signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    AddExtension(cert, signer, NID_ext_key_usage, "serverAuth");
    AddExtension(cert, signer, NID_authority_key_identifier, "keyid");
  }
  // Each signing draws a new nonce, so a few tries give a full-length one.
  do {
    if (X509_sign(cert, issuerKey, EVP_sha256()) == 0) throw std::runtime_error("cannot sign a test certificate");
  } while (!FullLengthSignature(cert));
  return cert;
}

}  // namespace

TestTls::TestTls() {
  caKey_ = NewKey();
  caCert_ = NewCert(caKey_, "Test Authority", nullptr, caKey_, 1);
  serverKey_ = NewKey();
  serverCert_ = NewCert(serverKey_, "127.0.0.1", caCert_, caKey_, 2);
}

TestTls::~TestTls() {
  X509_free(serverCert_);
  EVP_PKEY_free(serverKey_);
  X509_free(caCert_);
  EVP_PKEY_free(caKey_);
}

std::string TestTls::CaPem() const {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, caCert_);
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio, &data);
  // data points into the BIO's own buffer, so the bytes are copied before BIO_free.
  std::string pem(data, static_cast<std::size_t>(size));
  BIO_free(bio);
  return pem;
}

void TestTls::WriteCaPem(const std::filesystem::path& file) const { std::ofstream(file, std::ios::binary) << CaPem(); }
