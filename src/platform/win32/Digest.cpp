/*
 * Computes SHA-256 with the Windows CNG library. THashRun opens the handles, Sha256 feeds the
 * bytes through in pieces, and a failure at any step ends in one exception.
 */
#include "platform/Digest.h"

#include <windows.h>
// windows.h first: bcrypt.h needs its types.
#include <bcrypt.h>

#include <algorithm>
#include <stdexcept>

namespace platform {
namespace {

// The provider and the hash object, closed on every path.
class THashRun {
 public:
  // A constructor failure does not throw; it leaves Hash() null, which Sha256 checks.
  THashRun() {
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithm_, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
      algorithm_ = nullptr;
    else if (!BCRYPT_SUCCESS(BCryptCreateHash(algorithm_, &hash_, nullptr, 0, nullptr, 0, 0)))
      hash_ = nullptr;
  }
  ~THashRun() {
    // The hash goes before the provider it was created from.
    if (hash_) BCryptDestroyHash(hash_);
    if (algorithm_) BCryptCloseAlgorithmProvider(algorithm_, 0);
  }
  THashRun(const THashRun&) = delete;
  THashRun& operator=(const THashRun&) = delete;

  BCRYPT_HASH_HANDLE Hash() const { return hash_; }

 private:
  BCRYPT_ALG_HANDLE algorithm_ = nullptr;
  BCRYPT_HASH_HANDLE hash_ = nullptr;
};

}  // namespace

TSha256 Sha256(std::span<const std::byte> bytes) {
  TSha256 digest{};
  const THashRun run;
  bool done = run.Hash() != nullptr;
  // BCryptHashData takes a ULONG's worth at a time.
  constexpr std::size_t kStep = 1u << 30;
  // 2.5 GiB goes in as pieces of 1, 1 and 0.5 GiB. Empty input skips the loop and still gets its
  // proper digest from the finishing call.
  for (std::size_t at = 0; done && at < bytes.size(); at += kStep) {
    const std::size_t size = std::min(kStep, bytes.size() - at);
    done = BCRYPT_SUCCESS(BCryptHashData(
        run.Hash(), reinterpret_cast<PUCHAR>(const_cast<std::byte*>(bytes.data() + at)), static_cast<ULONG>(size), 0));
  }
  if (!done || !BCRYPT_SUCCESS(BCryptFinishHash(run.Hash(), digest.data(), static_cast<ULONG>(digest.size()), 0)))
    throw std::runtime_error("无法计算 SHA-256");
  return digest;
}

}  // namespace platform
