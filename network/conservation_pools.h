#pragma once
// Conservation pools: the sums of compound amounts a reaction network conserves, found by Gaussian
// elimination of the transposed stoichiometric matrix, and the texts the metabolic designer
// writes from them (pool equations, pool values, the right-hand-side sections).

#include <string>
#include <vector>

#include "network/designer_work.h"

struct EliminationTolerances {
  double pivot;      // a pivot must exceed this in magnitude
  bool anyPivot;     // instead: any pivot that is not exactly 0
  double eliminate;  // rows whose entry reaches this are eliminated
  double zeroRow;    // a row whose entries are all at most this is zero
};

// Row elimination with partial pivoting over rows 1..m and columns 1..n of A; C (max(m, n)
// square) starts as the identity and records every row operation; perm[p] is the starting row
// of position p. Returns the rank: rows rank+1..m of C are the relations sum_j C[i][j] x_j = const.
int EliminateRows(WorkMatrix& A, WorkMatrix& C, int m, int n, std::vector<int>& perm,
                  const EliminationTolerances& tol);
int EliminateStoichiometry(WorkMatrix& A, WorkMatrix& C, int m, int n, std::vector<int>& perm);
int EliminateFluxes(WorkMatrix& A, WorkMatrix& C, int m, int n, std::vector<int>& perm);

// One designer pass over the compounds: finds the pools, writes the "Pools" section (pools
// action) or the right-hand-side sections (right-hand-side action) into w.work, appends the pool
// values to the initial-value text, sets IndependentCount, fills w.swaps, and reorders X
// (1-based, at least max(N1, N2) + 1 entries) by the elimination order.
void GenerateModelText(DesignerWork& w, std::vector<double>& X);

// One term of a pool statement: "-" for a negative coefficient, else " " as the statement's first
// term and "+" after others; then the name, preceded by the magnitude and "*" unless that is 1.
// The magnitude is written in full (the shortest text that reads back to the same double).
std::string PoolTermText(double coefficient, bool first, const std::string& name);

// Appends to a model text slot unless that would reach its capacity; then shows "Memory" with
// the caption and returns false.
bool AppendToModelText(int slot, const std::string& text, const char* caption);
