#pragma once
// The numerical library's error report and its 1-based vector and matrix allocators, in the
// published forms: a vector for lo..hi is addressed v[lo]..v[hi]; a matrix m[r][c] for
// rlo..rhi and clo..chi is a table of row pointers, each row a block of its own.
//
// Unlike the published forms no pointer is shifted below its block: a vector or row is allocated
// from index min(lo, 0), so index 0 of a 1-based vector exists and is unused. Release with the
// same bounds. When memory runs out the allocator reports through numerical_error and returns
// nullptr with nothing left allocated.

// Shows an error box with the text and, while Logging is on, appends it and a line end to the
// message log; then returns to the caller.
void numerical_error(const char* text);

double* vector(long lo, long hi);
int* ivector(long lo, long hi);
void free_vector(double* v, long lo, long hi);
void free_ivector(int* v, long lo, long hi);

double** matrix(long rlo, long rhi, long clo, long chi);     // not zero-filled (zeroed here anyway)
float** fmatrix0(long rlo, long rhi, long clo, long chi);    // zero-filled
double** dmatrix0(long rlo, long rhi, long clo, long chi);   // zero-filled
signed char** cmatrix(long rlo, long rhi, long clo, long chi);
signed char** cmatrix0(long rlo, long rhi, long clo, long chi);
short** smatrix0(long rlo, long rhi, long clo, long chi);

void free_matrix(double** m, long rlo, long rhi, long clo, long chi);
void free_fmatrix0(float** m, long rlo, long rhi, long clo, long chi);
void free_dmatrix0(double** m, long rlo, long rhi, long clo, long chi);
void free_cmatrix(signed char** m, long rlo, long rhi, long clo, long chi);
void free_smatrix0(short** m, long rlo, long rhi, long clo, long chi);

// The three-generator uniform random number generator with a 97-entry shuffle table: a value in
// (0, 1) of float precision. The first call, and every call with a negative seed, initialises the
// generator from the seed and sets the seed to 1.
double random_uniform(int& seed);
