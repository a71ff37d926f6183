// Text shared by the readers, the checker and the programs: the decimal integer
// of a word and the whole of a stream.
#pragma once

#include <cstdio>
#include <string>

namespace ranvik::detail {

enum class Number { ok, notInteger, outOfRange };

// The decimal integer of the word b .. e: an optional sign, then digits and
// nothing else (notInteger otherwise, value left as it is). Digits are taken while the magnitude is
// at most limit; a larger one is outOfRange, and value then holds the first
// magnitude read above limit, with its sign (at most 10 * limit + 9: nothing
// overflows for a limit below 10^17). ok: value is the integer.
inline Number parseDecimal(const char* b, const char* e, long long limit, long long& value) {
  const char* p = b;
  bool negative = false;
  if (p < e && (*p == '+' || *p == '-')) {
    negative = *p == '-';
    p++;
  }
  if (p >= e) return Number::notInteger;
  long long v = 0;
  bool beyond = false;
  for (; p < e; p++) {
    if (*p < '0' || *p > '9') return Number::notInteger;
    if (!beyond) {
      v = v * 10 + (*p - '0');
      beyond = v > limit;
    }
  }
  value = negative ? -v : v;
  return beyond ? Number::outOfRange : Number::ok;
}

// Appends what is left of stream to text; false on a read error (errno says which).
bool appendStream(std::FILE* stream, std::string& text);

}  // namespace ranvik::detail
