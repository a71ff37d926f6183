// The graph file formats: PACE .gr, DIMACS, METIS .graph, Matrix Market .mtx
// and plain edge lists, plain or gzip-compressed, told apart by their content
// or named by the caller.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace ranvik::detail {

struct Graph;

enum class GraphFormat { automatic, gr, dimacs, metis, mtx, edges };

// The format of a -format name (auto, gr, dimacs, metis, mtx, edges); false for another word.
bool graphFormatFromName(std::string_view name, GraphFormat& format);
const char* graphFormatName(GraphFormat format);

// The format of uncompressed text, as detection takes it. Blank lines and a
// UTF-8 byte-order mark before the first line are passed over. The Matrix
// Market banner on the first line is mtx; then, past comment lines (c, %, #):
// "p edge" or "p col" is DIMACS, as is "p" with another problem whose next line
// is an "e" line; another "p" is PACE .gr; a first line of integers followed by
// at most as many lines as the first of them says is METIS, other text whose
// first word is an integer an edge list; anything else (an empty text too) .gr.
GraphFormat detectGraphFormat(std::string_view text);

// Reads a graph in the given format (automatic: detected) from text that may be
// gzip-compressed (told by its first two bytes). The text is read and
// decompressed piece by piece, so that memory follows the graph, not the text.
// Throws InputError on malformed input (when detection had to assume a format,
// the message says which and why); withSets and maxMemory decide whether
// adjacency sets are built.
//   gr, dimacs: repeated edges and self-loops are kept as given, the header's m is
//     the graph's m and is not checked;
//   metis: every edge in the lines of both its ends (lists that differ are an
//     error), weights read and ignored, m as in the header;
//   mtx: the graph of A + A^T without its diagonal, each edge once; m is the
//     number of edges;
//   edges: lines "u v" (more columns ignored) with the file's vertex numbers,
//     vertex v the graph's v - 1, or v when the file names a vertex 0; each
//     edge once, no loops; m is the number of edges.
Graph readGraphText(const std::string& text, const std::string& source, GraphFormat format, bool withSets,
                    int maxMemory);
// The same for the whole of a stream.
Graph readGraph(std::FILE* stream, const std::string& source, GraphFormat format, bool withSets, int maxMemory);

}  // namespace ranvik::detail
