// The bytes of an input, read piece by piece and decompressed while they are
// read when they are gzip data; gzip decompression of data held in memory.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace ranvik::detail {

// Whether data starts with the gzip magic bytes 1f 8b.
bool isGzip(std::string_view data);

// The decompressed contents of gzip data (one or more members one after the
// other). Throws InputError naming the source on corrupt or truncated data.
std::string gunzip(const std::string& data, const std::string& source);

// The text of an input: the bytes of a stream or of data in memory, as they
// are, or decompressed when they start with the gzip magic bytes (one or more
// members one after the other). Only a piece of the input is held at a time.
// Throws InputError naming the source on a read error and on corrupt or
// truncated gzip data; a read interrupted by a signal is made again.
class InputBytes {
 public:
  InputBytes(std::FILE* stream, const std::string& source);
  InputBytes(std::string_view data, const std::string& source);
  ~InputBytes();
  InputBytes(const InputBytes&) = delete;
  InputBytes& operator=(const InputBytes&) = delete;

  // Up to size bytes of the text into out; 0 only at its end.
  size_t read(char* out, size_t size);
  // Whether the input is gzip data.
  bool compressed() const { return compressed_; }
  // The most bytes the text can hold in all, when that is known (uncompressed
  // data in memory or a regular file); 0 otherwise.
  uint64_t sizeBound() const { return sizeBound_; }
  const std::string& source() const { return source_; }

 private:
  // Raw bytes into the buffer from the stream; false at its end.
  bool fill();
  size_t inflateInto(char* out, size_t size);

  std::FILE* stream_ = nullptr;
  std::string source_;
  std::vector<unsigned char> raw_;  // bytes read from the stream, not yet used
  const unsigned char* in_ = nullptr;  // the raw bytes not yet used
  size_t inSize_ = 0;
  bool rawEnd_ = false;  // no raw bytes after those at in_
  bool compressed_ = false;
  bool ended_ = false;  // the text is over
  uint64_t sizeBound_ = 0;
  z_stream zs_{};
  bool zready_ = false;
};

}  // namespace ranvik::detail
