#include "CodePage.h"

#include <iconv.h>
#include <simdjson.h>

#include <algorithm>
#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace gbk {
namespace {

class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1))
      throw std::system_error(errno, std::generic_category(), std::string("iconv_open ") + from + " -> " + to);
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts `in`; at each input position the converter rejects, `onError`
  // appends its replacement and says how many input bytes to skip.
  template <typename OnError>
  std::string Run(std::string_view in, OnError onError) {
    std::string out;
    out.resize(in.size() * 2 + 16);
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    std::size_t used = 0;
    while (srcLeft > 0) {
      char* dst = out.data() + used;
      std::size_t dstLeft = out.size() - used;
      const std::size_t rc = iconv(cd_, &src, &srcLeft, &dst, &dstLeft);
      used = out.size() - dstLeft;
      if (rc != static_cast<std::size_t>(-1)) break;
      if (errno == E2BIG) {
        out.resize(out.size() * 2);
        continue;
      }
      out.resize(used);
      const std::size_t skip = onError(std::string_view(src, srcLeft), out);
      used = out.size();
      out.resize(used + srcLeft * 2 + 16);
      src += skip;
      srcLeft -= skip;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(used);
    return out;
  }

 private:
  iconv_t cd_;
};

std::size_t Utf8SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  return 2;
}

}  // namespace

std::optional<std::string> FromUtf8(std::string_view utf8) {
  if (!simdjson::validate_utf8(utf8.data(), utf8.size())) return std::nullopt;
  Converter converter("CP936", "UTF-8");
  // The input is well-formed, so the only rejection is a character GBK lacks.
  return converter.Run(utf8, [](std::string_view rest, std::string& out) {
    out += '?';
    return std::min(Utf8SequenceLength(static_cast<unsigned char>(rest[0])), rest.size());
  });
}

std::string ToUtf8(std::string_view gbkText) {
  Converter converter("UTF-8", "CP936");
  return converter.Run(gbkText, [](std::string_view, std::string& out) {
    out += "\xEF\xBF\xBD";
    return std::size_t{1};
  });
}

std::string Literal(std::string_view utf8) {
  auto converted = FromUtf8(utf8);
  if (!converted || ToUtf8(*converted) != utf8)
    throw std::logic_error("text has no GBK form: " + std::string(utf8));
  return *converted;
}

}  // namespace gbk
