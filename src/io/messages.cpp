// Words from the command line or the input made safe to print in messages, and write-error reports.
#include "io/messages.h"

#include <cerrno>
#include <cstring>

namespace ranvik::detail {

std::string printable(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // Unsigned, since a negative char would make b >> 4 a negative index into kHex.
    const unsigned char b = static_cast<unsigned char>(c);
    if (b == '\\') {
      out += "\\\\";
    } else if (b >= 0x20 && b < 0x7f) {
      out.push_back(c);
    } else {
      out += "\\x";
      // High digit first: byte 0x1b gives '1', then 'b'.
      out.push_back(kHex[b >> 4]);
      out.push_back(kHex[b & 15]);
    }
  }
  return out;
}

std::string quotedWord(std::string_view word) {
  constexpr size_t kLimit = 40;
  std::string out(1, '\'');
  // The cut comes before the escaping, so no escape is split; 40 control bytes still come out as
  // 160 characters.
  out += printable(word.substr(0, kLimit));
  if (word.size() > kLimit) out += "...";
  out.push_back('\'');
  return out;
}

void reportWriteError(const std::string& name, std::FILE* err) {
  // Saved first, because the calls below may change errno before strerror needs it.
  const int e = errno;
  std::fprintf(err, "ranvik: error writing %s: %s\n", printable(name).c_str(), std::strerror(e));
  std::fflush(err);
}

}  // namespace ranvik::detail
