#include "app/form/point_files.h"

#include <algorithm>

#include "app/form/main_form.h"
#include "core/lang/model_symbols.h"
#include "core/store/model_file.h"
#include "core/store/model_store.h"
#include "engine/tasks/visualization_data.h"
#include "platform/folders.h"
#include "platform/paths.h"

namespace {
// Every line is built in a buffer of this size; text beyond it is cut.
constexpr size_t kLineLimit = 64000;

struct Network {
  int reactions = 0;
  int compounds = 0;
};

Network Counts() {
  Network n;
  if (!Store().allocated() || !Store().PATH) return n;
  const PathBlock& path = *Store().PATH;
  n.reactions = std::clamp(path.N1, 0, kMaxDimension);
  n.compounds = std::clamp(path.N2, 0, kMaxDimension);
  return n;
}

void Add(std::string& line, const std::string& text) {
  if (line.size() >= kLineLimit) return;
  line.append(text, 0, kLineLimit - line.size());
}

std::string RateName(int j) {
  return "V[" + std::to_string(j) + "]";
}

// x, then each compound's value, then each reaction's rate, each in "%f" followed by a tab.
std::string ValueRow(double x) {
  return VisualizationDataRow(x);
}

std::string CurrentFolderFile(const char* name) {
  return PathJoin(CurrentFolder(), name);
}

void Write(const std::string& path, const char* mode, const std::string& text) {
  FILE* file = std::fopen(path.c_str(), mode);
  if (!file) return;
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
}
}  // namespace

std::string TecplotTitleLine() {
  std::string line;
  Add(line, std::string("TITLE = \"") + kProgramVersionText + " file for TechPlot 9.0 visualization\"");
  line += '\n';
  return line;
}

std::string TecplotVariablesLine() {
  const Network n = Counts();
  std::string line;
  Add(line, "VARIABLES = \"X\",");
  for (int i = 1; i <= n.compounds; ++i)
    Add(line, "\"" + std::string(Store().PATH->CompoundNames[i]) + "\",");
  for (int j = 1; j < n.reactions; ++j) Add(line, "\"" + RateName(j) + "\",");
  // A model without reactions ends the list with its last compound rather than a rate it has no
  // column for.
  if (n.reactions > 0)
    Add(line, "\"" + RateName(n.reactions) + "\"");
  else if (!line.empty() && line.back() == ',')
    line.pop_back();
  line += '\n';
  return line;
}

std::string TecplotPointRow(double x) {
  return ValueRow(x);
}

void AppendTecplotPoint(double x) {
  const std::string path = CurrentFolderFile(kTecplotPointFile);
  if (MainFormState.TecplotFileNew == 1) {
    Write(path, "w", TecplotTitleLine() + TecplotVariablesLine());
    MainFormState.TecplotFileNew = 0;
  }
  Write(path, "a", TecplotPointRow(x));
}

void WriteVisualizationDataLine(FILE* file, int rowFlag, double x) {
  if (!file) return;
  const std::string text = rowFlag == 0 ? VisualizationDataHeader() : ValueRow(x);
  std::fwrite(text.data(), 1, text.size(), file);
}
