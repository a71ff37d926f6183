// The bytes of an input, read piece by piece and decompressed while they are
// read when they are gzip data; gzip decompression of data held in memory.
#include "io/gzip.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>

#include "io/messages.h"

namespace ranvik::detail {

namespace {

// Raw bytes read from a stream at a time.
constexpr size_t kRawPiece = size_t(1) << 18;

bool startsAsGzip(const unsigned char* p, size_t size) { return size >= 2 && p[0] == 0x1f && p[1] == 0x8b; }

[[noreturn]] void gzipError(const std::string& source, const std::string& what) {
  throw InputError(printable(source) + ": " + what);
}

}  // namespace

bool isGzip(std::string_view data) {
  return startsAsGzip(reinterpret_cast<const unsigned char*>(data.data()), data.size());
}

InputBytes::InputBytes(std::FILE* stream, const std::string& source) : stream_(stream), source_(source) {
  raw_.resize(kRawPiece);
  in_ = raw_.data();
  // A regular file bounds the text when it is not compressed.
  struct stat st;
  const long long at = ftello(stream);
  if (fstat(fileno(stream), &st) == 0 && S_ISREG(st.st_mode) && at >= 0 && st.st_size >= at)
    sizeBound_ = static_cast<uint64_t>(st.st_size - at);
  fill();
  compressed_ = startsAsGzip(in_, inSize_);
  if (compressed_) sizeBound_ = 0;
}

InputBytes::InputBytes(std::string_view data, const std::string& source) : source_(source) {
  in_ = reinterpret_cast<const unsigned char*>(data.data());
  inSize_ = data.size();
  rawEnd_ = true;
  compressed_ = startsAsGzip(in_, inSize_);
  sizeBound_ = compressed_ ? 0 : data.size();
}

InputBytes::~InputBytes() {
  if (zready_) inflateEnd(&zs_);
}

bool InputBytes::fill() {
  if (rawEnd_ || stream_ == nullptr) return false;
  // The bytes not yet used go first.
  if (inSize_ > 0 && in_ != raw_.data()) std::memmove(raw_.data(), in_, inSize_);
  in_ = raw_.data();
  const size_t before = inSize_;
  while (inSize_ < raw_.size()) {
    const size_t got = std::fread(raw_.data() + inSize_, 1, raw_.size() - inSize_, stream_);
    inSize_ += got;
    if (inSize_ == raw_.size()) break;
    if (std::feof(stream_)) {
      rawEnd_ = true;
      break;
    }
    if (std::ferror(stream_)) {
      // A read cut short by a signal (the stop signal while the graph is
      // still arriving) lost nothing: it is made again.
      if (errno != EINTR) throw InputError(printable(source_) + ": read error");
      std::clearerr(stream_);
    }
  }
  return inSize_ > before;
}

size_t InputBytes::read(char* out, size_t size) {
  if (size == 0) return 0;
  if (compressed_) return inflateInto(out, size);
  if (inSize_ == 0) fill();
  const size_t n = std::min(size, inSize_);
  std::memcpy(out, in_, n);
  in_ += n;
  inSize_ -= n;
  return n;
}

size_t InputBytes::inflateInto(char* out, size_t size) {
  if (!zready_) {
    // 16 + the largest window: gzip members only, with their header and check.
    if (inflateInit2(&zs_, 16 + MAX_WBITS) != Z_OK) throw std::bad_alloc();
    zready_ = true;
  }
  size = std::min<size_t>(size, UINT_MAX);
  for (;;) {
    if (ended_) return 0;
    if (inSize_ == 0) fill();
    zs_.next_in = const_cast<unsigned char*>(in_);
    zs_.avail_in = static_cast<uInt>(std::min<size_t>(inSize_, UINT_MAX));
    const size_t given = zs_.avail_in;
    zs_.next_out = reinterpret_cast<unsigned char*>(out);
    zs_.avail_out = static_cast<uInt>(size);
    const int r = inflate(&zs_, Z_NO_FLUSH);
    const size_t used = given - zs_.avail_in;
    in_ += used;
    inSize_ -= used;
    const size_t produced = size - zs_.avail_out;
    if (r == Z_STREAM_END) {
      // Another member may follow (what gzip makes of concatenated files), or garbage.
      if (inSize_ < 2) fill();
      if (inSize_ == 0) {
        ended_ = true;
      } else {
        if (!startsAsGzip(in_, inSize_)) gzipError(source_, "unexpected data after the end of the gzip data");
        if (inflateReset(&zs_) != Z_OK) gzipError(source_, "corrupt gzip data");
      }
      if (produced > 0) return produced;
      continue;
    }
    if (r == Z_MEM_ERROR) throw std::bad_alloc();
    if (r == Z_DATA_ERROR || r == Z_NEED_DICT || r == Z_STREAM_ERROR)
      gzipError(source_, std::string("corrupt gzip data (") + (zs_.msg != nullptr ? zs_.msg : "bad data") + ")");
    if (produced > 0) return produced;
    // Z_BUF_ERROR or Z_OK without output: more input is needed, and there is none.
    if (inSize_ == 0 && rawEnd_) gzipError(source_, "truncated gzip data");
    if (inSize_ == 0 && !fill()) gzipError(source_, "truncated gzip data");
  }
}

std::string gunzip(const std::string& data, const std::string& source) {
  InputBytes in(std::string_view(data), source);
  std::string out;
  out.reserve(std::min<size_t>(data.size() * 4, size_t(1) << 30));
  std::vector<char> piece(kRawPiece);
  for (size_t got; (got = in.read(piece.data(), piece.size())) > 0;) out.append(piece.data(), got);
  return out;
}

}  // namespace ranvik::detail
