// Number scanning, line-numbered errors, and the scanner of a graph text read
// piece by piece, shared by the graph readers.
#include "io/textscan.h"

#include <algorithm>

#include "io/gzip.h"

namespace ranvik::detail {

namespace textscan {

namespace {

// Bytes asked of the input at a time.
constexpr size_t kPiece = size_t(1) << 18;

}  // namespace

TextScanner::TextScanner(InputBytes& in) : in_(in), source_(in.source()), sizeBound_(in.sizeBound()) {
  // A known bound of 1000 bytes gives a buffer of 1064; without a bound, or for a large input, the
  // size is one piece plus the longest word.
  const uint64_t bound = sizeBound_ > 0 ? sizeBound_ + 64 : kPiece + kMaxWord;
  buf_.resize(static_cast<size_t>(std::min<uint64_t>(bound, kPiece + kMaxWord)), 0);
  size_t keep = 0;
  // One read may return only a few bytes, so this repeats until 16 are held or the input ends: the
  // mark tested below needs three of them together.
  while (end_ < 16 && refill(keep)) {
  }
  if (end_ >= 3 && std::memcmp(buf_.data(), "\xEF\xBB\xBF", 3) == 0) start_ = 3;
  pos_ = start_;
  lineStart_ = start_;
}

// The one place where bytes enter or move in buf_, so any pointer into the buffer is stale after a
// call. Callers hold indices instead, and pass as keep the one that has to follow the move.
bool TextScanner::refill(size_t& keep) {
  if (over_) return false;
  if (!keepAll_ && keep > 0) {
    // The bytes before keep are done with.
    std::memmove(buf_.data(), buf_.data() + keep, end_ - keep);
    // base_ grows by what pos_ and end_ lose, so base_ + pos_ stays the same offset in the text.
    // lineStart_ is such an offset and needs no change.
    base_ += keep;
    pos_ -= keep;
    end_ -= keep;
    keep = 0;
  }
  // More room when less than a piece is left (less than half the buffer, for
  // a small one).
  const size_t room = buf_.size() - end_;
  // With 700 of 1064 bytes used, the 364 left are under half the buffer, so it grows to 700 +
  // 262144 = 262844 bytes.
  if (room == 0 || (room < kPiece && room < buf_.size() / 2))
    buf_.resize(std::max(buf_.size() * 2, end_ + kPiece), end_);
  const size_t got = in_.read(buf_.data() + end_, buf_.size() - end_);
  if (got == 0) {
    over_ = true;
    return false;
  }
  end_ += got;
  return true;
}

void TextScanner::tooManyBlanks() {
  fail(source_, runLine_ < 1 ? 1 : runLine_,
       "more than " + std::to_string(kMaxBlankRun) + " blank characters in a row (not a graph file)");
}

void TextScanner::countBlanks(size_t count, bool newline) {
  // A '\n' is counted before line_ goes up, so a run that starts with one belongs to line_ + 1.
  if (blanks_ == 0 && count > 0) runLine_ = newline ? line_ + 1 : line_;
  blanks_ += count;
  if (blanks_ > kMaxBlankRun) tooManyBlanks();
}

// Stops on the '\n' without passing it; only a move to the next line does that.
bool TextScanner::skipBlanks() {
  if (!inLine_) return false;
  for (;;) {
    const char* b = buf_.data();
    size_t p = pos_;
    while (p < end_ && b[p] != '\n' && isBlank(b[p])) p++;
    countBlanks(p - pos_);
    pos_ = p;
    if (p < end_) return b[p] != '\n';
    size_t keep = pos_;
    if (!refill(keep)) return false;
  }
}

int TextScanner::leadSlowly() {
  if (!skipBlanks()) return kBlankLine;
  blanks_ = 0;
  return static_cast<unsigned char>(buf_[pos_]);
}

bool TextScanner::tokenSlowly(const char*& tb, const char*& te) {
  if (!skipBlanks()) return false;
  blanks_ = 0;
  size_t b = pos_;  // the word's start, kept when more of it is read
  for (;;) {
    const char* d = buf_.data();
    size_t p = pos_;
    while (p < end_ && !isBlank(d[p])) p++;
    pos_ = p;
    // Tested before each refill, so an endless word is refused once it passes the limit instead of
    // growing the buffer without end.
    if (p - b > kMaxWord)
      fail(source_, line(),
           "word " + quoted(d + b, d + p) + " of more than " + std::to_string(kMaxWord) +
               " characters (not a graph file)");
    // When the input ends inside a word, the word is complete as it stands and is still returned.
    if (p < end_ || !refill(b)) break;
  }
  tb = buf_.data() + b;
  te = buf_.data() + pos_;
  return true;
}

bool TextScanner::nextLineSlowly() {
  if (inLine_) {
    // What is left of the line, up to its '\n'.
    size_t skipped = 0;
    for (;;) {
      const char* d = buf_.data();
      const void* nl = std::memchr(d + pos_, '\n', end_ - pos_);
      const size_t stop = nl != nullptr ? static_cast<size_t>(static_cast<const char*>(nl) - d) : end_;
      // Only blanks at the end of the skipped part count towards the run. For "abc" and two
      // spaces, the run restarts at 2 and the '\n' makes it 3; a part of blanks only extends the
      // run already counted.
      size_t trailing = 0;
      while (trailing < stop - pos_ && isBlank(d[stop - 1 - trailing])) trailing++;
      if (trailing < stop - pos_) blanks_ = 0;
      countBlanks(trailing);
      skipped += stop - pos_;
      if (skipped > kMaxSkipped)
        fail(source_, line(),
             "more than " + std::to_string(kMaxSkipped) +
                 " characters of comment or ignored columns on one line (not a graph file)");
      pos_ = stop;
      if (nl != nullptr) {
        pos_++;
        countBlanks(1, true);
        break;
      }
      size_t keep = pos_;
      if (!refill(keep)) break;
    }
  }
  // A line needs at least one byte after the last '\n', so "1 2\n" is one line. At the end line_
  // stays put, and later errors name the last line.
  if (pos_ == end_) {
    size_t keep = pos_;
    if (!refill(keep)) {
      inLine_ = false;
      return false;
    }
  }
  inLine_ = true;
  line_++;
  lineStart_ = base_ + pos_;
  return true;
}

void TextScanner::checkPreamble(const char* expected) {
  if (lineStart_ > kMaxPreamble)
    fail(source_, line(),
         "no " + std::string(expected) + " in the first " + std::to_string(kMaxPreamble) +
             " bytes, only blank lines and comments (not a graph file)");
}

// Valid only while the text is still kept from its first byte, when base_ is 0 and start_ still
// indexes the text's start. end_ and over_ stay, so the bytes held are scanned again before more
// input is read.
void TextScanner::rewind() {
  pos_ = start_;
  lineStart_ = start_;
  line_ = 0;
  blanks_ = 0;
  inLine_ = false;
  keepAll_ = false;
}

long long headerCount(const char* tb, const char* te, const std::string& source, long line, const char* what,
                      const char* header) {
  long long out = 0;
  if (tb == nullptr) fail(source, line, std::string("missing ") + what + " in the " + header);
  const Number r = toInt(tb, te, out);
  if (r == Number::notInteger) fail(source, line, std::string(what) + " " + quoted(tb, te) + " is not an integer");
  // out stays 0 when toInt finds the number out of range, so r has to be tested too; "-3" scans
  // well and is caught by the sign.
  if (r == Number::outOfRange || out < 0)
    fail(source, line,
         std::string(what) + " " + shownNumber(r, out, tb, te) + " out of range 0.." + std::to_string(INT_MAX));
  return out;
}

long long headerCount(TextScanner& sc, const char* what, const char* header) {
  const char *tb = nullptr, *te = nullptr;
  if (!sc.token(tb, te)) tb = te = nullptr;
  return headerCount(tb, te, sc.source(), sc.line(), what, header);
}

void checkVertexCount(const std::string& source, long line, const char* what, long long n) {
  if (n > kMaxVertices)
    fail(source, line,
         std::string(what) + " " + std::to_string(n) + " too large (at most " + std::to_string(kMaxVertices) + ")");
}

// Called once a number is known to be bad: a result of Number::ok here means that v itself lies
// outside 1..n.
void badVertexNumber(Number r, long long v, const char* tb, const char* te, long long n, const std::string& source,
                     long line, const char* what) {
  if (r == Number::notInteger) fail(source, line, quoted(tb, te) + " is not a " + what + " number");
  fail(source, line, std::string(what) + " " + shownNumber(r, v, tb, te) + " out of range 1.." + std::to_string(n));
}

}  // namespace textscan

}  // namespace ranvik::detail
