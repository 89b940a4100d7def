#pragma once
// Why a book did not arrive: a fetch's failure (net/FailureReason.h), in the
// same words as a catalogue file's, or the disk's lack of room.

#include <cstdint>
#include <string>

#include "net/FailureReason.h"

namespace download {

using net::AllFailures;
using net::FailureText;
using net::TFailure;

// GBK: the disk lacks `missing` bytes for a book, in MB (of 2^20 bytes)
// rounded up to a tenth, so the figure never says less than is missing.
std::string NoRoomText(std::uint64_t missing);

}  // namespace download
