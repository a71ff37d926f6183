// Text shared by the readers, the checker and the programs.
#include "core/text.h"

namespace ranvik::detail {

bool appendStream(std::FILE* stream, std::string& text) {
  char buf[1 << 16];
  size_t got;
  while ((got = std::fread(buf, 1, sizeof buf, stream)) > 0) text.append(buf, got);
  return std::ferror(stream) == 0;
}

}  // namespace ranvik::detail
