// Reading a whole input stream, and gzip decompression of what was read.
#include "io/gzip.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <new>
#include <vector>

#include "io/lire.h"
#include "io/messages.h"

bool isGzip(const std::string& data) {
  return data.size() >= 2 && static_cast<unsigned char>(data[0]) == 0x1f && static_cast<unsigned char>(data[1]) == 0x8b;
}

namespace {

// Owns the inflate state so that every way out of gunzip releases it.
struct Inflater {
  z_stream zs{};
  bool ready = false;
  ~Inflater() {
    if (ready) inflateEnd(&zs);
  }
};

[[noreturn]] void gzipError(const std::string& source, const std::string& what) {
  throw InputError(printable(source) + ": " + what);
}

}  // namespace

std::string gunzip(const std::string& data, const std::string& source) {
  Inflater in;
  // 16 + the largest window: gzip members only, with their header and check.
  if (inflateInit2(&in.zs, 16 + MAX_WBITS) != Z_OK) throw std::bad_alloc();
  in.ready = true;
  std::string out;
  out.reserve(std::min<size_t>(data.size() * 4, size_t(1) << 30));
  std::vector<unsigned char> chunk(1 << 18);
  const unsigned char* base = reinterpret_cast<const unsigned char*>(data.data());
  size_t pos = 0;  // bytes of data handed to zlib so far
  // Hands zlib the data from offset at on; avail_in is 32 bits wide, so larger
  // inputs go in pieces.
  auto feed = [&](size_t at) {
    in.zs.next_in = const_cast<unsigned char*>(base + at);
    in.zs.avail_in = static_cast<uInt>(std::min<size_t>(data.size() - at, UINT_MAX));
    pos = at + in.zs.avail_in;
  };
  for (;;) {
    if (in.zs.avail_in == 0 && pos < data.size()) feed(pos);
    in.zs.next_out = chunk.data();
    in.zs.avail_out = static_cast<uInt>(chunk.size());
    const int r = inflate(&in.zs, Z_NO_FLUSH);
    out.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - in.zs.avail_out);
    if (r == Z_STREAM_END) {
      const size_t at = pos - in.zs.avail_in;  // the first byte after this member
      if (at == data.size()) return out;
      // Another member follows (what gzip makes of concatenated files), or garbage.
      if (data.size() - at < 2 || base[at] != 0x1f || base[at + 1] != 0x8b)
        gzipError(source, "unexpected data after the end of the gzip data");
      if (inflateReset(&in.zs) != Z_OK) gzipError(source, "corrupt gzip data");
      feed(at);
      continue;
    }
    if (r == Z_MEM_ERROR) throw std::bad_alloc();
    if (r == Z_DATA_ERROR || r == Z_NEED_DICT || r == Z_STREAM_ERROR)
      gzipError(source, std::string("corrupt gzip data (") + (in.zs.msg != nullptr ? in.zs.msg : "bad data") + ")");
    // Z_BUF_ERROR or Z_OK without progress: the input has run out before the end.
    if (in.zs.avail_in == 0 && pos == data.size() && in.zs.avail_out != 0) gzipError(source, "truncated gzip data");
  }
}

std::string readStream(std::FILE* stream, const std::string& source) {
  std::string text;
  char buf[1 << 16];
  for (;;) {
    const size_t got = std::fread(buf, 1, sizeof buf, stream);
    text.append(buf, got);
    if (got == sizeof buf) continue;
    if (std::feof(stream)) break;
    if (std::ferror(stream)) {
      if (errno != EINTR) throw InputError(printable(source) + ": read error");
      std::clearerr(stream);
    }
  }
  return text;
}
