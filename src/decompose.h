// Decomposition workspace, run driver, and the two construction methods.
#pragma once

#include "bestrecord.h"
#include "search.h"

void allocAndInitializeDecomposition(Search& s);
void initializePriorities(Search& s);
// Makes theSets[depth] exist.
void ensureSetOfDepth(Search& s, int depth);

// Height of a forest given by its first root: the greatest among its roots.
int forestHeight(const Node* root);

// Graphs of at most this many vertices get the whole-graph exact search.
int wholeExactMaxVertices();

// Processor time that `decisions` more bottom-up decisions take, predicted from
// the costs of the last two ended (before, then last) and the time already spent
// on the first of them: each costs the last one's times the growth from before to
// last, at least 2; the one under way at least what it has taken. -1 when
// `before` is too short to measure a growth.
double predictedDecisionTicks(int64_t before, int64_t last, int64_t spent, int decisions);

// Runs the whole search on the calling thread and leaves its counters in s.counts;
// the run module prints the summary line and writes the solution.
void testDecompose(Search& s);

Node* makeSmallTree(Search& s, const int* list, int count);
Node* greedyDecompose(Search& s, int depth, int bound, int fresh);
Node* greedyDecomposeComponents(Search& s, int k, int depth, int bound);
// Flushes of the flush search of a set of k vertices in the current run.
int flushesForSet(const Search& s, int k);
// Flush pairs in a row without a better separation that end the flush search of
// a set of k vertices in the current run; 0 for never.
int flushStallPairs(const Search& s, int k);
Node* decompose(Search& s, int* list, int k, int* marks, int depth, int budget);
