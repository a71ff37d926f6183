// Number scanning, line-numbered errors, and the scanner of a graph text read
// piece by piece, shared by the graph readers.
#pragma once

#include <climits>
#include <cstdint>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/text.h"
#include "io/messages.h"

namespace ranvik::detail {

class InputBytes;

namespace textscan {

// The most vertices a graph may have: the search keeps about 200 bytes of
// tables per vertex.
constexpr long long kMaxVertices = 50000000;

// Bounds of graph text, so that text that is no graph (endless blanks, a
// binary file, an endless stream) is refused early and its memory is bounded:
// the longest word, the most blank characters in a row (spaces, tabs, empty
// lines: more is no graph), the longest part of a line the readers skip (a
// comment, columns an edge list ignores), and the most text before the first
// header or data line.
constexpr size_t kMaxWord = size_t(1) << 20;
constexpr size_t kMaxBlankRun = size_t(1) << 16;
constexpr size_t kMaxSkipped = size_t(1) << 20;
constexpr uint64_t kMaxPreamble = uint64_t(1) << 24;

// An error of a line: what went wrong, and where. what() is the message
// "<source>:<line>: <what>".
struct LineError : InputError {
  LineError(const std::string& source, long line, const std::string& what)
      : InputError(printable(source) + ":" + std::to_string(line) + ": " + what), line(line), problem(what) {}
  long line;
  std::string problem;
};

// The blank characters: space, tab, carriage return, line feed, form feed, vertical tab.
inline constexpr struct BlankTable {
  bool blank[256] = {};
  constexpr BlankTable() {
    for (unsigned char c : {' ', '\t', '\r', '\n', '\f', '\v'}) blank[c] = true;
  }
} kBlanks;

inline bool isBlank(char c) { return kBlanks.blank[static_cast<unsigned char>(c)]; }

using detail::Number;

// What TextScanner::lead() gives for a line of blanks only.
constexpr int kBlankLine = -1;

// A decimal integer with an optional sign. Every field of the formats holds an
// int, so a value beyond INT_MAX in magnitude is out of range whatever its field.
inline Number toInt(const char* b, const char* e, long long& out) {
  long long value = 0;
  const Number r = parseDecimal(b, e, INT_MAX, value);
  if (r == Number::ok) out = value;
  return r;
}

// An optional sign and at least one digit, of any length.
inline bool isIntegerText(const char* b, const char* e) {
  if (b < e && (*b == '+' || *b == '-')) b++;
  if (b >= e) return false;
  for (; b < e; b++)
    if (*b < '0' || *b > '9') return false;
  return true;
}

[[noreturn]] inline void fail(const std::string& source, long line, const std::string& what) {
  throw LineError(source, line, what);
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

// The text of an input line by line, and each line word by word (words are
// separated by blanks; a '\r' before the '\n' is a blank). The text after the
// last '\n' is a line only when it is not empty; a UTF-8 byte-order mark at
// the start is no part of the text. Only a piece of the text is held: the
// current word stays valid until the next call. The bounds above are enforced
// with an error on the line where they are passed.
//
// Until rewind(), every byte read is kept, so that the text can be read again
// from its start (format detection looks at its first lines).
class TextScanner {
 public:
  explicit TextScanner(InputBytes& in);

  // Moves to the next line, past what is left of the current one; false at
  // the end of the text.
  bool nextLine() {
    // Most often the cursor is at the '\n' of a line read to its end.
    if (inLine_ && pos_ + 1 < end_ && buf_[pos_] == '\n' && blanks_ < kMaxBlankRun) {
      pos_++;
      if (blanks_++ == 0) runLine_ = line_ + 1;
      line_++;
      lineStart_ = base_ + pos_;
      return true;
    }
    return nextLineSlowly();
  }
  // The next word of the current line; false at its end.
  bool token(const char*& tb, const char*& te) {
    // Most often the word and a blank after it are in the buffer.
    const char* d = buf_.data();
    size_t q = pos_;
    while (q < end_ && (d[q] == ' ' || d[q] == '\t')) q++;
    if (inLine_ && q < end_ && blanks_ + (q - pos_) <= kMaxBlankRun) {
      if (d[q] == '\n') {
        if (blanks_ == 0 && q > pos_) runLine_ = line_;
        blanks_ += q - pos_;
        pos_ = q;
        return false;
      }
    }
    if (inLine_ && q < end_ && !isBlank(d[q]) && blanks_ + (q - pos_) <= kMaxBlankRun) {
      size_t r = q + 1;
      while (r < end_ && !isBlank(d[r])) r++;
      if (r < end_ && r - q <= kMaxWord) {
        blanks_ = 0;
        pos_ = r;
        tb = d + q;
        te = d + r;
        return true;
      }
    }
    return tokenSlowly(tb, te);
  }
  // The first non-blank byte of what is left of the current line (0 to 255),
  // kBlankLine when only blanks are left.
  int lead() {
    if (inLine_ && pos_ < end_ && !isBlank(buf_[pos_])) {
      blanks_ = 0;
      return static_cast<unsigned char>(buf_[pos_]);
    }
    return leadSlowly();
  }
  // The current line's number (1 for the first); after the end, that of the last line.
  long line() const { return line_ < 1 ? 1 : line_; }
  // The current line is part of the graph even when it is empty (a METIS
  // vertex line): the blanks before it are not a run.
  void dataLine() { blanks_ = 0; }
  // Fails when the current line starts past the most text before a header,
  // naming what was expected.
  void checkPreamble(const char* expected);
  // Back to the start of the text, which is no longer kept from then on.
  void rewind();
  // The first bytes of the text as read (a byte-order mark included), before rewind().
  std::string_view head() const { return std::string_view(buf_.data(), keepAll_ ? end_ : 0); }

  const std::string& source() const { return source_; }
  // The most bytes the text can hold (0: not known).
  uint64_t sizeBound() const { return sizeBound_; }

 private:
  bool nextLineSlowly();
  int leadSlowly();
  bool tokenSlowly(const char*& tb, const char*& te);
  // Reads more of the text after end_, keeping the bytes from keep on (which
  // moves with them); false when the text is over.
  bool refill(size_t& keep);
  // Skips blanks of the current line; false when the line ends first.
  bool skipBlanks();
  // Blank characters, on the current line or (a '\n') ending it.
  void countBlanks(size_t count, bool newline = false);
  [[noreturn]] void tooManyBlanks();

  InputBytes& in_;
  std::string source_;
  uint64_t sizeBound_;
  // Bytes of the text, allocated without being cleared (a small text gets a
  // small buffer: readers of many small graphs are not slowed down).
  struct Buffer {
    std::unique_ptr<char[]> bytes;
    size_t length = 0;
    char* data() { return bytes.get(); }
    const char* data() const { return bytes.get(); }
    size_t size() const { return length; }
    char operator[](size_t i) const { return bytes[i]; }
    // Room for size bytes, the first used of them kept.
    void resize(size_t size, size_t used) {
      std::unique_ptr<char[]> more(new char[size]);
      if (used > 0) std::memcpy(more.get(), bytes.get(), used);
      bytes = std::move(more);
      length = size;
    }
  } buf_;
  size_t pos_ = 0;        // the cursor in buf_
  size_t end_ = 0;        // the bytes of buf_ read so far
  uint64_t base_ = 0;     // the offset in the text of buf_[0]
  size_t start_ = 0;      // the offset in buf_ of the text (after a byte-order mark)
  uint64_t lineStart_ = 0;
  long line_ = 0;
  size_t blanks_ = 0;     // blank characters in a row just before the cursor
  long runLine_ = 0;      // the line where they start (a run that starts with a '\n', on the next)
  bool inLine_ = false;
  bool keepAll_ = true;
  bool over_ = false;     // the input has no more bytes
};

// ---- fields the readers share, each failing with its line ----

// A count of a header or a size line (0 .. INT_MAX): the word tb .. te, none
// when tb is null ("missing <what> in the <header>").
long long headerCount(const char* tb, const char* te, const std::string& source, long line, const char* what,
                      const char* header);
// The same, the next word of the scanner's line.
long long headerCount(TextScanner& sc, const char* what, const char* header);

// Fails when the vertex count n (what names it) passes kMaxVertices.
void checkVertexCount(const std::string& source, long line, const char* what, long long n);

[[noreturn, gnu::cold, gnu::noinline]] void badVertexNumber(Number r, long long v, const char* tb, const char* te,
                                                            long long n, const std::string& source, long line,
                                                            const char* what);

// A vertex number 1 .. n (what names it in messages: vertex, row, column); returns it 0-based.
inline int vertexNumber(const char* tb, const char* te, long long n, const std::string& source, long line,
                        const char* what) {
  long long v = 0;
  const Number r = toInt(tb, te, v);
  if (r != Number::ok || v < 1 || v > n) badVertexNumber(r, v, tb, te, n, source, line, what);
  return static_cast<int>(v - 1);
}

}  // namespace textscan

}  // namespace ranvik::detail
