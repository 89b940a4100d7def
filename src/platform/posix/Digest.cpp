/*
 * Hashes in one OpenSSL call and throws when it fails or the digest has an unexpected length.
 */
#include "platform/Digest.h"

#include <openssl/evp.h>

#include <stdexcept>

namespace platform {

TSha256 Sha256(std::span<const std::byte> bytes) {
  TSha256 digest{};
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 ||
      length != digest.size())
    throw std::runtime_error("无法计算 SHA-256");
  return digest;
}

}  // namespace platform
