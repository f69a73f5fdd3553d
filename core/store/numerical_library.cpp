#include "core/store/numerical_library.h"

#include <cstdlib>
#include <string>

#include "core/store/model_settings.h"
#include "core/store/message_log.h"
#include "core/util/memory_blocks.h"
#include "platform/dialogs.h"

void numerical_error(const char* text) {
  ErrorBox(text);
  if (RunFlags.Logging) {
    std::string line = text ? text : "";
    line += '\n';
    log_message(line.c_str());
  }
}

namespace {

// Cells below index 0 are the only ones allocated in front of the base, so no pointer ever points
// outside its block.
long frontCells(long lo) { return lo < 0 ? -lo : 0; }

template <typename T>
T* allocateVector(long lo, long hi, const char* message) {
  if (hi < lo) hi = lo;
  long cells = hi + frontCells(lo) + 1;
  T* block = static_cast<T*>(TryAllocateBlock(static_cast<std::size_t>(cells) * sizeof(T)));
  if (!block) {
    numerical_error(message);
    return nullptr;
  }
  return block + frontCells(lo);
}

template <typename T>
void releaseVector(T* v, long lo) {
  if (v) std::free(v - frontCells(lo));
}

template <typename T>
T** allocateMatrix(long rlo, long rhi, long clo, long chi, const char* rowTableMessage, const char* rowMessage) {
  T** rows = allocateVector<T*>(rlo, rhi, rowTableMessage);
  if (!rows) return nullptr;
  for (long r = rlo; r <= rhi; ++r) {
    rows[r] = allocateVector<T>(clo, chi, rowMessage);
    if (!rows[r]) {
      for (long done = rlo; done < r; ++done) releaseVector(rows[done], clo);
      releaseVector(rows, rlo);
      return nullptr;
    }
  }
  return rows;
}

template <typename T>
void releaseMatrix(T** m, long rlo, long rhi, long clo) {
  if (!m) return;
  for (long r = rlo; r <= rhi; ++r) releaseVector(m[r], clo);
  releaseVector(m, rlo);
}

}  // namespace

double* vector(long lo, long hi) { return allocateVector<double>(lo, hi, "allocation failure in vector()"); }
int* ivector(long lo, long hi) { return allocateVector<int>(lo, hi, "allocation failure in ivector()"); }
void free_vector(double* v, long lo, long) { releaseVector(v, lo); }
void free_ivector(int* v, long lo, long) { releaseVector(v, lo); }

double** matrix(long rlo, long rhi, long clo, long chi) {
  return allocateMatrix<double>(rlo, rhi, clo, chi, "allocation failure 1 in matrix()", "allocation failure 2 in matrix()");
}
float** fmatrix0(long rlo, long rhi, long clo, long chi) {
  return allocateMatrix<float>(rlo, rhi, clo, chi, "allocation failure 1 in fmatrix0()",
                               "allocation failure 2 in fmatrix0()");
}
double** dmatrix0(long rlo, long rhi, long clo, long chi) {
  return allocateMatrix<double>(rlo, rhi, clo, chi, "allocation failure 1 in dmatrix0()",
                                "allocation failure 2 in dmatrix0()");
}
signed char** cmatrix(long rlo, long rhi, long clo, long chi) {
  return allocateMatrix<signed char>(rlo, rhi, clo, chi, "allocation failure 1 in cmatrix()",
                                     "allocation failure 2 in cmatrix()");
}
signed char** cmatrix0(long rlo, long rhi, long clo, long chi) {
  return allocateMatrix<signed char>(rlo, rhi, clo, chi, "allocation failure 1 in cmatrix0()",
                                     "allocation failure 2 in cmatrix0()");
}
short** smatrix0(long rlo, long rhi, long clo, long chi) {
  return allocateMatrix<short>(rlo, rhi, clo, chi, "allocation failure 1 in smatrix0()",
                               "allocation failure 2 in smatrix0()");
}

void free_matrix(double** m, long rlo, long rhi, long clo, long) { releaseMatrix(m, rlo, rhi, clo); }
void free_fmatrix0(float** m, long rlo, long rhi, long clo, long) { releaseMatrix(m, rlo, rhi, clo); }
void free_dmatrix0(double** m, long rlo, long rhi, long clo, long) { releaseMatrix(m, rlo, rhi, clo); }
void free_cmatrix(signed char** m, long rlo, long rhi, long clo, long) { releaseMatrix(m, rlo, rhi, clo); }
void free_smatrix0(short** m, long rlo, long rhi, long clo, long) {
  releaseMatrix(m, rlo, rhi, clo);
}
