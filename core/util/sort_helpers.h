#pragma once
// Shell sorts of 1-based index arrays: idx[1..n] is reordered so that the data it points to are in
// order; the data themselves are not moved. The gap sequence and the strict comparisons are fixed
// because reports list equal keys in the order these passes leave them.

#include "core/util/text_helpers.h"

// The first gap: the first of 1, 4, 13, 40, ... (h := 3h + 1) that exceeds n / 9.
int ShellSortFirstGap(int n);

// values[idx[i]] ascending.
void ShellSortIndexByValue(const int* values, int n, int* idx);
// names[idx[i]] ascending, ASCII case ignored.
void ShellSortIndexByName(NameTable names, int n, int* idx);
// names[map[idx[i]]] ascending, ASCII case ignored.
void ShellSortIndexByMappedName(NameTable names, const int* map, int n, int* idx);
// values[idx[i]] descending.
void ShellSortIndexByValueDescending(const int* values, int n, int* idx);
