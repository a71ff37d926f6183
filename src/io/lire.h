// Reading a graph in the text format: header "p <word> n m", then pairs u v.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>

#include "core/graph.h"

// Malformed input; the message names the source and the line.
struct InputError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Reads the whole stream. Lines whose first non-blank character is 'c' are
// comments. withSets and maxMemory decide whether adjacency sets are built.
Graph lireGraphe(std::FILE* stream, const std::string& source, bool withSets, int maxMemory);
Graph lireGrapheFromString(const std::string& text, const std::string& source, bool withSets, int maxMemory);
