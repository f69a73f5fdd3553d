// Any bytes as the player's visualization data file (".plt"): read, then the value ranges the
// player scales with. A refused file leaves nothing; a read one holds every column's rows.

#include <cstdint>
#include <cstdlib>

#include "player/data/visualization_data.h"
#include "reader_session.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  StartReaderSession(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = WriteReaderInput("input.plt", data, size);
  VisualizationData read;
  const std::string error = ReadVisualizationData(path, read);
  if (!error.empty()) {
    if (read.RowCount != 0 || !read.Series.empty()) std::abort();
    return 0;
  }
  if (static_cast<int>(read.SeriesNames.size()) != read.ColumnCount()) std::abort();
  if (static_cast<int>(read.Series.size()) != read.ColumnCount()) std::abort();
  for (const auto& column : read.Series)
    if (static_cast<int>(column.size()) < read.RowCount) std::abort();
  ComputeRangesAndClampSpecies(read);
  return 0;
}
