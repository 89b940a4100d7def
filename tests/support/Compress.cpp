/*
 * Compresses a whole body in one call with zlib, Brotli or Zstandard, and asks libcurl which of
 * these codings it can decode. Each branch allocates the library's worst-case size, compresses
 * into it and trims the string to the length written. A library error throws std::runtime_error.
 */
#include "Compress.h"

#include <brotli/encode.h>
#include <curl/curl.h>
#include <zlib.h>
#include <zstd.h>

#include <stdexcept>

namespace {

// zlib's stream in gzip's wrapper (window bits + 16) or its own.
std::string Deflated(std::string_view bytes, int windowBits) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 9, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  // The bound depends on the settings given to deflateInit2, so it is asked for afterwards. With
  // that much room a single Z_FINISH call can complete the stream.
  std::string out(deflateBound(&stream, bytes.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = deflate(&stream, Z_FINISH);
  // The length is read before deflateEnd, and the result checked after it, so the stream is
  // released on failure too.
  out.resize(stream.total_out);
  deflateEnd(&stream);
  if (result != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

}  // namespace

std::string Compressed(std::string_view coding, std::string_view bytes) {
  // 15 is zlib's largest window, 32 KiB; adding 16 selects the gzip wrapper, so 31 here and 15 for
  // zlib's own.
  if (coding == "gzip") return Deflated(bytes, 15 + 16);
  if (coding == "deflate") return Deflated(bytes, 15);
  if (coding == "br") {
    std::string out(BrotliEncoderMaxCompressedSize(bytes.size()), '\0');
    // Holds the room available on the way in and the compressed length on the way out.
    std::size_t size = out.size();
    if (!BrotliEncoderCompress(BROTLI_DEFAULT_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT, bytes.size(),
                               reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                               reinterpret_cast<std::uint8_t*>(out.data())))
      throw std::runtime_error("BrotliEncoderCompress");
    out.resize(size);
    return out;
  }
  if (coding == "zstd") {
    std::string out(ZSTD_compressBound(bytes.size()), '\0');
    const std::size_t size = ZSTD_compress(out.data(), out.size(), bytes.data(), bytes.size(), 3);
    // The return value is either a length or an error code, so it must be checked before it is
    // used as a size.
    if (ZSTD_isError(size)) throw std::runtime_error("ZSTD_compress");
    out.resize(size);
    return out;
  }
  throw std::invalid_argument("no coding " + std::string(coding));
}

std::vector<std::string> CodingsLibcurlDecodes() {
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  std::vector<std::string> codings;
  // One feature bit, zlib's, stands for both codings.
  if (info->features & CURL_VERSION_LIBZ) codings.insert(codings.end(), {"gzip", "deflate"});
  if (info->features & CURL_VERSION_BROTLI) codings.emplace_back("br");
  if (info->features & CURL_VERSION_ZSTD) codings.emplace_back("zstd");
  return codings;
}
