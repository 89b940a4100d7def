#include "FailureReason.h"

#include "text/CodePage.h"

namespace download {

std::string NoRoomText(std::uint64_t missing) {
  constexpr std::uint64_t kMb = 1u << 20;
  const std::uint64_t tenths = (missing * 10 + kMb - 1) / kMb;
  return FailureText(TFailure::NoRoom) + gbk::Literal("：还需 ") + std::to_string(tenths / 10) + "." +
         std::to_string(tenths % 10) + " MB";
}

}  // namespace download
