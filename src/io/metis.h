// METIS files and edge lists: the two formats whose texts are numbers only,
// read in one pass when the text could be either.
#pragma once

#include "core/graph.h"
#include "io/textscan.h"

namespace ranvik::detail {

// How a text of numbers is read: as METIS, as an edge list, or as whichever of
// the two it is (see readNumbers).
enum class Numbers { metis, edges, either };

// Reads the scanner's text, from its start, as mode says. METIS: "%" comments,
// a header "n m [fmt [ncon]]", then one line per vertex; every edge in the
// lines of both its ends (lists that differ are an error), weights read and
// ignored, m as in the header. Edge lists: "#" and "%" comments, lines
// "u v [more columns]", no header; vertex v the graph's v - 1, or v when the
// text names a vertex 0; each edge once, no loops.
//
// Read as either, the text is METIS when it has METIS's shape: a first line of
// integers, then at most as many lines as the first says (blank lines inside
// count, comments not); METIS's errors are then its errors (an edge list
// seldom has that shape, and a METIS file with unequal lists must not pass for
// an edge list). Otherwise it is an edge list when every line reads as one.
// When neither reads, the error is that of the reading that went further,
// METIS's at the same line, with a word on the other. Throws LineError.
Graph readNumbers(textscan::TextScanner& sc, Numbers mode, bool withSets, int maxMemory);

}  // namespace ranvik::detail
