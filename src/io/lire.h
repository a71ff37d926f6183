// Reading a graph in the text format: header "p <word> n m", then pairs u v.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/graph.h"
#include "io/textscan.h"

namespace ranvik::detail {

// Reads the whole stream (decompressed as it is read when it is gzip data).
// Lines whose first non-blank character is 'c' are comments. withSets and
// maxMemory decide whether adjacency sets are built.
Graph lireGraphe(std::FILE* stream, const std::string& source, bool withSets, int maxMemory);
Graph lireGrapheFromString(const std::string& text, const std::string& source, bool withSets, int maxMemory);
// The same from the scanner's text, from its current line on.
Graph lireGrapheFromText(textscan::TextScanner& text, bool withSets, int maxMemory);

// The graph of the pairs (ends[2i], ends[2i+1]), 0-based vertices below n, built
// as the reader builds the same pairs read from a file (repeats and self-loops
// kept as given). Throws InputError when n or a degree is too large.
Graph graphFromEdges(int n, const std::vector<int>& ends, bool withSets, int maxMemory);

}  // namespace ranvik::detail
