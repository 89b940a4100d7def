/*
 * Turns a download's failure into short GBK text for the user; the disk-space message extends the
 * NoRoom text with a figure.
 */
#include "FailureReason.h"

#include "text/CodePage.h"

namespace download {

std::string FailureText(TFailure failure, long status) {
  switch (failure) {
    case TFailure::Unresolved: return gbk::Literal("找不到服务器");
    case TFailure::Unreachable: return gbk::Literal("无法连接服务器");
    case TFailure::TlsFailed: return gbk::Literal("无法建立安全连接");
    case TFailure::Untrusted: return gbk::Literal("服务器证书无效");
    case TFailure::NoReply: return gbk::Literal("服务器没有答复");
    case TFailure::NotHttps: return gbk::Literal("地址不是https");
    case TFailure::RedirectNotHttps: return gbk::Literal("跳转到非https地址");
    case TFailure::TooManyRedirects: return gbk::Literal("跳转次数过多");
    case TFailure::BadAddress: return gbk::Literal("地址无效");
    case TFailure::Status: return gbk::Literal("服务器答复 ") + std::to_string(status);
    case TFailure::RangeWrong: return gbk::Literal("服务器续传出错");
    case TFailure::NotPdf: return gbk::Literal("不是PDF文件");
    case TFailure::TooShort: return gbk::Literal("文件太短，不是教科书");
    case TFailure::Damaged: return gbk::Literal("PDF文件已损坏");
    case TFailure::Cut: return gbk::Literal("传输中断");
    case TFailure::Stalled: return gbk::Literal("传输停滞");
    case TFailure::TooLarge: return gbk::Literal("文件太大");
    case TFailure::NoRoom: return gbk::Literal("磁盘空间不足");
  }
  // Reached only by a value outside the enumeration: the cases cover each enumerator, and without
  // a default a compiler can warn of a new one.
  return {};
}

std::string NoRoomText(std::uint64_t missing) {
  constexpr std::uint64_t kMb = 1u << 20;
  // Adding kMb - 1 rounds up: 1 byte gives one tenth, shown as 0.1 MB, and 1572865 bytes give 16,
  // shown as 1.6 MB.
  const std::uint64_t tenths = (missing * 10 + kMb - 1) / kMb;
  return FailureText(TFailure::NoRoom) + gbk::Literal("：还需 ") + std::to_string(tenths / 10) + "." +
         std::to_string(tenths % 10) + " MB";
}

}  // namespace download
