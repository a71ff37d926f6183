// Words from the command line or the input made safe to print in messages, and write-error reports.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// The text with every byte outside printable ASCII written as \xHH (and a backslash
// as \\), so that a message never carries terminal control bytes or a NUL.
std::string printable(std::string_view text);

// A word as messages quote it: printable, between single quotes, and cut after
// 40 characters with "..." so that a huge token is not echoed whole.
std::string quotedWord(std::string_view word);

// Prints "ranvik: error writing <name>: <reason>" on err, the reason taken from errno.
void reportWriteError(const std::string& name, std::FILE* err = stderr);
