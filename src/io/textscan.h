// Number scanning and line-numbered errors shared by the graph readers.
#pragma once

#include <climits>
#include <cstring>
#include <string>
#include <stdexcept>
#include <string_view>

#include "io/messages.h"

// Malformed input; the message names the source and the line.
struct InputError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

namespace textscan {

// The most vertices a graph may have: the search keeps about 200 bytes of
// tables per vertex.
constexpr long long kMaxVertices = 50000000;

inline bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

enum class Number { ok, notInteger, outOfRange };

// A decimal integer with an optional sign. Every field of the formats holds an
// int, so a value beyond INT_MAX in magnitude is out of range whatever its field.
inline Number toInt(const char* b, const char* e, long long& out) {
  const char* p = b;
  bool neg = false;
  if (p < e && (*p == '+' || *p == '-')) {
    neg = *p == '-';
    p++;
  }
  if (p >= e) return Number::notInteger;
  long long v = 0;
  bool tooLarge = false;
  for (; p < e; p++) {
    if (*p < '0' || *p > '9') return Number::notInteger;
    if (!tooLarge) v = v * 10 + (*p - '0');
    if (v > INT_MAX) tooLarge = true;
  }
  if (tooLarge) return Number::outOfRange;
  out = neg ? -v : v;
  return Number::ok;
}

[[noreturn]] inline void fail(const std::string& source, long line, const std::string& what) {
  throw InputError(printable(source) + ":" + std::to_string(line) + ": " + what);
}

// A number that toInt read, for a message: its value, or when out of range the
// token itself (only a sign and digits), cut after 40 characters.
inline std::string shownNumber(Number r, long long value, const char* b, const char* e) {
  constexpr long kLimit = 40;
  if (r == Number::ok) return std::to_string(value);
  if (e - b <= kLimit) return std::string(b, e);
  return std::string(b, b + kLimit) + "...";
}

inline std::string quoted(const char* b, const char* e) { return quotedWord(std::string_view(b, e - b)); }

// The text line by line, and each line token by token (tokens are separated by
// blanks; a '\r' before the '\n' is a blank). The text after the last '\n' is a
// line only when it is not empty.
class LineScanner {
 public:
  LineScanner(const char* begin, const char* end) : next_(begin), end_(end) {}

  // Moves to the next line; false at the end of the text.
  bool nextLine() {
    if (next_ >= end_) {
      p_ = lineEnd_ = end_;
      return false;
    }
    p_ = next_;
    const void* nl = std::memchr(p_, '\n', static_cast<size_t>(end_ - p_));
    lineEnd_ = nl != nullptr ? static_cast<const char*>(nl) : end_;
    next_ = lineEnd_ < end_ ? lineEnd_ + 1 : end_;
    line_++;
    return true;
  }

  // The next token of the current line; false at its end.
  bool token(const char*& tb, const char*& te) {
    while (p_ < lineEnd_ && isBlank(*p_)) p_++;
    if (p_ >= lineEnd_) return false;
    tb = p_;
    while (p_ < lineEnd_ && !isBlank(*p_)) p_++;
    te = p_;
    return true;
  }

  // The first non-blank character of the current line, 0 when it is blank.
  char lead() const {
    for (const char* q = p_; q < lineEnd_; q++)
      if (!isBlank(*q)) return *q;
    return 0;
  }

  // The current line's number (1 for the first); after the end, that of the last line.
  long line() const { return line_ < 1 ? 1 : line_; }

 private:
  const char* next_;
  const char* end_;
  const char* p_ = nullptr;
  const char* lineEnd_ = nullptr;
  long line_ = 0;
};

}  // namespace textscan
