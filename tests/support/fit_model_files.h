#pragma once
// Model and data files for fits run both through vlmrun and through the window: a model file made
// from the shipped decay with other texts and fit parameters, and its experimental data file as the
// writer writes it (conditions, points, the experiment's header and its named values).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/store/experimental_data.h"
#include "core/store/model_file.h"
#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "core/util/text_helpers.h"
#include "engine/tasks/model_tasks.h"
#include "support/test_environment.h"

namespace fitfiles {

struct Parameter {
  const char* name;
  double lower, upper, step;
};

struct Experiment {
  int type;              // 0 algebraic, 1 time course
  std::string variable;  // the independent variable
  std::string observed;
  std::vector<double> xs, ys;
  std::vector<double> weights;  // 1 for every point where empty
};

// The data file's text: the conditions, one experiment in use.
inline std::string DataFile(const std::string& conditions, const Experiment& e) {
  std::string bytes = "%\n" + conditions + "#\n";
  char line[128];
  for (size_t k = 0; k < e.xs.size(); ++k) {
    std::snprintf(line, sizeof line, "@ %.17g %.17g %.17g 0\n", e.xs[k], e.ys[k],
                  e.weights.empty() ? 1.0 : e.weights[k]);
    bytes += line;
  }
  bytes += "$\n#1 " + std::to_string(e.type) + " " + e.variable + "\n#" + e.observed + "\n";
  for (int j = 1; j <= kNamedValues; ++j) bytes += "#0.000000e+00 tmp\n";
  return bytes;
}

// Opens a copy of the shipped decay in the store, gives it the texts, the fit parameters and the
// data file's name, and saves it as target. The model stays open.
inline bool WriteModel(const std::string& folder, const std::string& target, const std::string& ini,
                       const std::string& rhs, const std::vector<Parameter>& parameters,
                       const std::string& dataName) {
  const std::string source = folder + "/decay_source.vmr";
  testenv::WriteFile(source, testenv::ReadFile(testenv::ProgramHome() + "/Examples/decay_fit.vmr"));
  ModelFilePath = source;
  if (open_model() != 0) return false;
  CopyToField(Store().text(IniSlot(1)), kTextSlotSize, ini.c_str());
  CopyToField(Store().text(RhsSlot(1)), kTextSlotSize, rhs.c_str());
  FitParameterTableRecord& t = FitParameterTable;
  t.Count = t.ActiveCount = static_cast<int>(parameters.size());
  for (size_t i = 0; i < parameters.size(); ++i) {
    CopyToField(t.Names[i + 1], parameters[i].name);
    t.IndexMap[i + 1] = static_cast<int>(i) + 1;
    t.Lower[i + 1] = parameters[i].lower;
    t.Upper[i + 1] = parameters[i].upper;
    t.Steps[i + 1] = parameters[i].step;
  }
  // The searches end on steps of 1e-10 and changes of 1e-12: the fitted values come to the closed
  // forms' digits.
  t.MinimumStep = 1e-10;
  t.MinimumDesired = 1e-12;
  CopyToField(ModelOptions.ExperimentalDataFileName, dataName.c_str());
  SaveAsPath = target;
  return save_model_as() == 0;
}

// The line v = a + b S: a, b in [-10, 10], S the independent variable, v observed.
inline bool WriteLineModel(const std::string& folder, const std::string& target,
                           const std::string& dataName) {
  return WriteModel(folder, target, "A = 1;\nB = 0;\nS = 0;\na = 0;\nb = 1;\nv = 0;\n",
                    "v = a + b*S;\nF[1] = 0;\nF[2] = 0;\n",
                    {{"a", -10.0, 10.0, 0.1}, {"b", -10.0, 10.0, 0.1}}, dataName);
}

// y = 1 + 2x + 0.1 sin(1.7 x^2 + 0.3) at x = 0 .. 9, to seven digits.
inline Experiment LineExperiment(const std::string& variable = "S", const std::string& observed = "v") {
  return {
      0,
      variable,
      observed,
      {0, 1, 2, 3, 4, 5, 6, 7, 8, 9},
      {1.029552, 3.090930, 5.072897, 7.010775, 9.069924, 10.90745, 12.90284, 15.09401, 17.07551, 18.97719},
      {}};
}

// The least squares of the line with the penalty c (b - 1.5) above b = 1.5 (a condition b < 1.5
// scaled by c): where the penalised slope b0 - c / (2 Sxx) stays above 1.5 it is the optimum, else
// the kink b = 1.5; a = mean(y) - b mean(x) either way.
struct LineFit {
  double a, b;
};
inline LineFit PenalisedLine(const Experiment& e, double c) {
  const double n = static_cast<double>(e.xs.size());
  double mx = 0, my = 0;
  for (size_t k = 0; k < e.xs.size(); ++k) {
    mx += e.xs[k] / n;
    my += e.ys[k] / n;
  }
  double sxx = 0, sxy = 0;
  for (size_t k = 0; k < e.xs.size(); ++k) {
    sxx += (e.xs[k] - mx) * (e.xs[k] - mx);
    sxy += (e.xs[k] - mx) * (e.ys[k] - my);
  }
  const double b0 = sxy / sxx;
  const double b = std::max(1.5, b0 - c / (2 * sxx));
  return {my - b * mx, b};
}

// The value vlmrun prints for a parameter in its fit summary ("fit: b = 1.5 +/- ..."); NaN when
// absent.
inline double SummaryValue(const std::string& printed, const std::string& name) {
  const std::string key = "fit: " + name + " = ";
  const size_t at = printed.find(key);
  return at == std::string::npos ? std::nan("") : std::strtod(printed.c_str() + at + key.size(), nullptr);
}

}  // namespace fitfiles
