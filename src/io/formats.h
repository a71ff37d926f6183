// The graph file formats: PACE .gr, DIMACS, METIS .graph and Matrix Market .mtx,
// plain or gzip-compressed, told apart by their content or named by the caller.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

struct Graph;

enum class GraphFormat { automatic, gr, dimacs, metis, mtx };

// The format of a -format name (auto, gr, dimacs, metis, mtx); false for another word.
bool graphFormatFromName(std::string_view name, GraphFormat& format);
const char* graphFormatName(GraphFormat format);

// The format of uncompressed text, from its first line (the Matrix Market banner)
// or its first line that is neither blank nor a comment: "p edge" or "p col" is
// DIMACS, a number METIS, anything else (an empty text too) PACE .gr.
GraphFormat detectGraphFormat(std::string_view text);

// Reads a graph in the given format (automatic: detected) from text that may be
// gzip-compressed (told by its first two bytes). Throws InputError on malformed
// input; withSets and maxMemory decide whether adjacency sets are built.
//   gr, dimacs: repeated edges and self-loops are kept as given, the header's m is
//     the graph's m and is not checked;
//   metis: every edge in the lines of both its ends (lists that differ are an
//     error), weights read and ignored, m as in the header;
//   mtx: the graph of A + A^T without its diagonal, each edge once; m is the
//     number of edges.
Graph readGraphText(const std::string& text, const std::string& source, GraphFormat format, bool withSets,
                    int maxMemory);
// The same for the whole of a stream.
Graph readGraph(std::FILE* stream, const std::string& source, GraphFormat format, bool withSets, int maxMemory);
