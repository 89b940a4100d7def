#pragma once
// A digest of bytes that tells one version of a file from another: the
// system's own cryptography (OpenSSL's libcrypto on Linux, CNG on Windows),
// not code of the program's.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace platform {

inline constexpr std::size_t Sha256Size = 32;
using TSha256 = std::array<std::uint8_t, Sha256Size>;

// SHA-256 of `bytes`. Throws std::runtime_error in the unlikely case that
// the system's library refuses.
TSha256 Sha256(std::span<const std::byte> bytes);

}  // namespace platform
