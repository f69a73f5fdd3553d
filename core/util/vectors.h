#pragma once
// 1-based int and byte vectors and int matrices of the procedural code. A vector of n cells has
// n + 1 cells and is used from 1; a matrix has a row table of n + 1 entries whose entries 1..n
// point to rows. When memory runs out (or n is negative) the caller's message is shown with
// ErrorBox and the result is nullptr. Cells start at zero.

// n + 1 four-byte cells.
int* NewIntVector(int n, const char* message);
int* NewZeroIntVector(int n, const char* message);
int* NewClearedIntVector(int n, const char* message);
// n + 1 bytes.
char* NewCharVector(int n, const char* message);
// Release a vector; nothing for nullptr.
void FreeVector(void* vector);
void FreeIntVector(int* vector);

// Rows 1..n of m + 1 cells. A row that cannot be made shows the message once and releases what was
// made.
int** NewIntMatrix(int n, int m, const char* message);
// Row i of lengths[i] + 1 cells (lengths is 1-based).
int** NewRaggedIntMatrix(int n, const int* lengths, const char* message);
// Releases rows 1..n that exist, then the row table; nothing for nullptr.
void FreeIntMatrix(int** matrix, int n);
