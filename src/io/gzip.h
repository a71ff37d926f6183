// Reading a whole input stream, and gzip decompression of what was read.
#pragma once

#include <cstdio>
#include <string>

// Whether data starts with the gzip magic bytes 1f 8b.
bool isGzip(const std::string& data);

// The decompressed contents of gzip data (one or more members one after the
// other). Throws InputError naming the source on corrupt or truncated data.
std::string gunzip(const std::string& data, const std::string& source);

// Every byte of the stream; a read interrupted by a signal is resumed. Throws
// InputError on a read error.
std::string readStream(std::FILE* stream, const std::string& source);
