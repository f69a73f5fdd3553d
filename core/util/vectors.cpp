/*
 * Allocates 1-based int and byte vectors and int matrices through TryAllocateBlock and releases
 * them with std::free. Any refused or failed request shows the caller's message with ErrorBox and
 * returns nullptr. newCells sizes each block as cells + 1 elements. newRows builds the row table
 * with newCells and then each row, releasing what it made on the first failure.
 */
#include "core/util/vectors.h"

#include <cstdint>
#include <cstdlib>

#include "core/util/memory_blocks.h"
#include "platform/dialogs.h"

namespace {

// cells + 1 elements of the given size, or nullptr (with the message) for a negative or oversized
// request and when memory runs out.
void* newCells(long long cells, std::size_t elementSize, const char* message) {
  // The extra cell is part of the check. With elementSize 4, a request is refused once cells + 1
  // exceeds SIZE_MAX / 4, so the multiplication below cannot wrap.
  if (cells < 0 || static_cast<unsigned long long>(cells) + 1 > SIZE_MAX / elementSize) {
    ErrorBox(message);
    return nullptr;
  }
  void* block = TryAllocateBlock((static_cast<std::size_t>(cells) + 1) * elementSize);
  if (!block) ErrorBox(message);
  return block;
}

// Makes the row table and rows 1..n; rowLength(i) gives the cells of row i (beyond cell 0).
template <typename RowLength>
int** newRows(int n, RowLength rowLength, const char* message) {
  if (n < 0) {
    ErrorBox(message);
    return nullptr;
  }
  // Every length is checked before anything is allocated, so a negative row fails with nothing to
  // release.
  for (int i = 1; i <= n; ++i)
    if (rowLength(i) < 0) {
      ErrorBox(message);
      return nullptr;
    }
  auto** table = static_cast<int**>(newCells(n, sizeof(int*), message));
  if (!table) return nullptr;
  for (int i = 1; i <= n; ++i) {
    table[i] =
        static_cast<int*>(TryAllocateBlock((static_cast<std::size_t>(rowLength(i)) + 1) * sizeof(int)));
    if (!table[i]) {
      ErrorBox(message);
      // Only rows 1..i-1 exist at this point; a failure at row 3 frees rows 1 and 2, then the
      // table.
      FreeIntMatrix(table, i - 1);
      return nullptr;
    }
  }
  return table;
}

}  // namespace

int* NewIntVector(int n, const char* message) {
  return static_cast<int*>(newCells(n, sizeof(int), message));
}
int* NewZeroIntVector(int n, const char* message) {
  return NewIntVector(n, message);
}
int* NewClearedIntVector(int n, const char* message) {
  return NewIntVector(n, message);
}
char* NewCharVector(int n, const char* message) {
  return static_cast<char*>(newCells(n, 1, message));
}

void FreeVector(void* vector) {
  std::free(vector);
}
void FreeIntVector(int* vector) {
  std::free(vector);
}

int** NewIntMatrix(int n, int m, const char* message) {
  return newRows(
      n, [m](int) { return m; }, message);
}

int** NewRaggedIntMatrix(int n, const int* lengths, const char* message) {
  // A null lengths is refused only when rows would read it; with n of 0 it is never read.
  if (!lengths && n > 0) {
    ErrorBox(message);
    return nullptr;
  }
  return newRows(
      n, [lengths](int i) { return lengths[i]; }, message);
}

void FreeIntMatrix(int** matrix, int n) {
  if (!matrix) return;
  for (int i = 1; i <= n; ++i) std::free(matrix[i]);
  std::free(matrix);
}
