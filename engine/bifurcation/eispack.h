#pragma once
// Eigenvalues of a real general matrix: balancing, reduction to upper Hessenberg form by stabilised
// elementary similarity transformations, and the double-shift QR algorithm, in their published
// forms. Matrices are 1-based and stored row by row: element (i, j) is a[i * nm + j], i and j in
// 1..n, so a table with a row stride of nm doubles holds any order up to nm - 1.

// The magnitude of a with the sign of b (b = 0 counts as positive).
double dsign(double a, double b);

// Balances a in place by powers of 16; low and igh bound the rows and columns that were not
// isolated; scale[1..n] records the permutations and scaling factors.
void balanc(int nm, int n, double* a, int& low, int& igh, double* scale);

// Reduces rows and columns low..igh of a to upper Hessenberg form in place; the multipliers stay
// below the subdiagonal and intg[low+1..igh-1] records the interchanges.
void elmhes(int nm, int n, int low, int igh, double* a, int* intg);

// Eigenvalues of the upper Hessenberg matrix h (destroyed) into wr[1..n] and wi[1..n]; a complex
// pair comes out with the positive imaginary part first. ierr is 0, or the index of the eigenvalue
// that did not converge in 30 iterations (the eigenvalues ierr+1..n are then correct).
void hqr(int nm, int n, int low, int igh, double* h, double* wr, double* wi, int& ierr);
