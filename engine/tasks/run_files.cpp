#include "engine/tasks/run_files.h"

#include "core/store/model_settings.h"
#include "engine/tasks/output_path.h"
#include "engine/tasks/run_state.h"
#include "platform/dialogs.h"

std::string HtmlReportPath() { return std::string(OdeSettings.OutputFileName) + ".html"; }
std::string TabReportPath() { return std::string(OdeSettings.OutputFileName) + ".tab"; }

namespace {

FILE* openOrSay(const std::string& path, const char* caption) {
  FILE* file = std::fopen(path.c_str(), "w");
  if (!file) InfoBox(path.c_str(), caption);
  return file;
}

}  // namespace

bool OpenRunFiles(RunFiles& files) {
  files = RunFiles();
  if (RunFlags.FileOutput) {
    OutputFile = openOrSay(OdeSettings.OutputFileName, "Error opening output file");
    if (!OutputFile) return false;
    files.output = true;
  }
  if (RunOptions.HtmlReport || RunFlags.ZeroesReport) {
    files.html = openOrSay(HtmlReportPath(), "Error opening HTML output file");
    if (!files.html) {
      CloseRunFiles(files);
      return false;
    }
  }
  if (RunOptions.TabReport) {
    files.tab = openOrSay(TabReportPath(), "Error opening ASCII output file");
    if (!files.tab) {
      CloseRunFiles(files);
      return false;
    }
  }
  return true;
}

void CloseRunFiles(RunFiles& files) {
  if (files.output && OutputFile) {
    std::fclose(OutputFile);
    OutputFile = nullptr;
  }
  if (files.html) std::fclose(files.html);
  if (files.tab) std::fclose(files.tab);
  files = RunFiles();
}
