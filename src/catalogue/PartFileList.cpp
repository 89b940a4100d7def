/*
 * Parses a bracketed list with one forward cursor over a private copy of the text. The main loop
 * looks at the first character of an element, hands it to the quoted or the bare reader, and takes
 * the comma behind it; both readers share the escape and character copying below them. Each step
 * leaves the cursor on the next unread byte, and a syntax error anywhere gives up the whole list,
 * not just the element.
 */
#include "PartFileList.h"

#include <cstdint>

#include "text/CodePage.h"
#include "text/GbkText.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\b'; }

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

class Reader {
 public:
  // The brackets are added here, so the text comes without them: "a,b" is read as "[a,b]", and an
  // empty text gives an empty list, not nullopt.
  explicit Reader(std::string_view text) : s_("[" + std::string(text) + "]") {}

  std::optional<std::vector<std::string>> Read() {
    std::vector<std::string> elements;
    pos_ = 1;  // behind the opening bracket
    for (;;) {
      SkipBlanks();
      if (AtEnd()) return std::nullopt;
      const char c = s_[pos_];
      if (c == ']') {
        ++pos_;
        break;
      }
      std::string element;
      // The comma is not consumed here but at the end of the round. For "a,,b" the second comma
      // thus gives the empty element, while in "a," the bracket follows and nothing is added.
      if (c == ',') {
        // nothing between two commas: an empty element
      } else if (c == '"' || c == '\'') {
        if (!ReadQuoted(element)) return std::nullopt;
        SkipBlanks();
        if (AtEnd() || (s_[pos_] != ',' && s_[pos_] != ']')) return std::nullopt;
      } else if (!ReadBare(element)) {
        return std::nullopt;
      }
      elements.push_back(std::move(element));
      // Every branch above stops on a comma or a closing bracket, so this index is in range. A
      // bracket is left for the next round, which ends the list.
      if (s_[pos_] == ',') ++pos_;
    }
    SkipBlanks();
    if (!AtEnd()) return std::nullopt;  // text after the array's end
    return elements;
  }

 private:
  bool AtEnd() const { return pos_ >= s_.size(); }
  void SkipBlanks() {
    while (!AtEnd() && IsBlank(s_[pos_])) ++pos_;
  }

  bool ReadQuoted(std::string& out) {
    // Only the same kind of quote closes the element; the other kind, commas and brackets are
    // plain content.
    const char quote = s_[pos_++];
    while (!AtEnd()) {
      const char c = s_[pos_];
      if (c == quote) {
        ++pos_;
        return true;
      }
      if (c == '\\') {
        if (!ReadEscape(out)) return false;
      } else {
        CopyCharacter(out);
      }
    }
    return false;  // the quote is never closed
  }

  bool ReadBare(std::string& out) {
    while (!AtEnd()) {
      const char c = s_[pos_];
      if (c == ',' || c == ']') return true;
      if (c == '\\') {
        if (!ReadEscape(out)) return false;
      } else {
        CopyCharacter(out);
      }
    }
    return false;
  }

  // A GBK character's second byte may be "\\" or "]"; it belongs to the
  // character and is no syntax.
  void CopyCharacter(std::string& out) {
    // The last byte of s_ is the closing bracket added around the text.
    const bool pair = gbk::IsLeadByte(static_cast<unsigned char>(s_[pos_])) && pos_ + 2 < s_.size();
    // A lead byte that ends the text is copied alone, so that it does not swallow the added
    // bracket and leave the list unclosed.
    const std::size_t n = pair ? 2 : 1;
    out.append(s_, pos_, n);
    pos_ += n;
  }

  // At a backslash: the escapes of JSON strings.
  bool ReadEscape(std::string& out) {
    if (pos_ + 1 >= s_.size()) return false;
    const char e = s_[pos_ + 1];
    pos_ += 2;
    switch (e) {
      case '"': out += '"'; return true;
      case '\'': out += '\''; return true;
      case '\\': out += '\\'; return true;
      case '/': out += '/'; return true;
      case 'b': out += '\b'; return true;
      case 'f': out += '\f'; return true;
      case 'n': out += '\n'; return true;
      case 'r': out += '\r'; return true;
      case 't': out += '\t'; return true;
      case 'u': {
        std::uint32_t cp = 0;
        if (!ReadHex4(cp)) return false;
        if (cp >= 0xD800 && cp <= 0xDBFF && s_.compare(pos_, 2, "\\u") == 0) {
          const std::size_t save = pos_;
          pos_ += 2;
          std::uint32_t low = 0;
          if (ReadHex4(low) && low >= 0xDC00 && low <= 0xDFFF) {
            // Joins a surrogate pair: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          } else {
            // The second escape is no low half, so the cursor goes back to its backslash and it is
            // read as a character of its own.
            pos_ = save;
          }
        }
        // A lone surrogate is no character; it reads as one GBK lacks.
        out += gbk::FromCodePoint(cp);
        return true;
      }
      default: return false;
    }
  }

  // Moves the cursor only when all four digits are good; "00e9" gives 14 * 16 + 9 = 233.
  bool ReadHex4(std::uint32_t& cp) {
    if (pos_ + 4 > s_.size()) return false;
    cp = 0;
    for (int i = 0; i < 4; ++i) {
      const int v = HexValue(s_[pos_ + static_cast<std::size_t>(i)]);
      if (v < 0) return false;
      cp = cp * 16 + static_cast<std::uint32_t>(v);
    }
    pos_ += 4;
    return true;
  }

  std::string s_;
  std::size_t pos_ = 0;
};

}  // namespace

std::optional<std::vector<std::string>> ReadPartFileList(std::string_view text) { return Reader(text).Read(); }
