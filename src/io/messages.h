// Words made safe to print in messages, the error of malformed input, write-error reports.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

namespace ranvik::detail {

// The text with every byte outside printable ASCII written as \xHH (and a backslash
// as \\), so that a message never carries terminal control bytes or a NUL.
std::string printable(std::string_view text);

// A word as messages quote it: printable, between single quotes, and cut after
// 40 characters with "..." so that a huge token is not echoed whole.
std::string quotedWord(std::string_view word);

// Malformed input; the message names the source and the line.
struct InputError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Prints "ranvik: error writing <name>: <reason>" on err, the reason taken from errno.
void reportWriteError(const std::string& name, std::FILE* err = stderr);

}  // namespace ranvik::detail
