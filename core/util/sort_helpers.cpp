#include "core/util/sort_helpers.h"

namespace {

// One insertion pass per gap; an element moves back only while the element h before it comes
// strictly after it, so equal keys never pass each other within a pass.
template <typename After>
void shellSort(int n, int* idx, After after) {
  if (!idx || n < 2) return;
  for (int h = ShellSortFirstGap(n); h > 0; h /= 3) {
    for (int i = h + 1; i <= n; ++i) {
      const int moving = idx[i];
      int j = i;
      while (j > h && after(idx[j - h], moving)) {
        idx[j] = idx[j - h];
        j -= h;
      }
      idx[j] = moving;
    }
  }
}

}  // namespace

int ShellSortFirstGap(int n) {
  int h = 1;
  while (h <= n / 9) h = 3 * h + 1;
  return h;
}

void ShellSortIndexByValue(const int* values, int n, int* idx) {
  shellSort(n, idx, [values](int a, int b) { return values[a] > values[b]; });
}

void ShellSortIndexByName(NameTable names, int n, int* idx) {
  shellSort(n, idx, [names](int a, int b) { return CompareNoCase(names[a], names[b]) > 0; });
}

void ShellSortIndexByMappedName(NameTable names, const int* map, int n, int* idx) {
  shellSort(n, idx, [names, map](int a, int b) { return CompareNoCase(names[map[a]], names[map[b]]) > 0; });
}

void ShellSortIndexByValueDescending(const int* values, int n, int* idx) {
  shellSort(n, idx, [values](int a, int b) { return values[a] < values[b]; });
}
