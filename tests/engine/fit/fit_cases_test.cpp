// Every fit case the fit's reports have named, run as a user runs it: a model file made from the
// row's texts, fit parameters and data, fitted by `vlmrun MODEL --task fit --method lm|hj`. Each row
// ends at SciPy's minimum (exit 0, the objective within 1e-6 relative or every value within 1e-3),
// or, where the case asks for it, with the failure it names. Where SciPy from the row's own start
// does not reach the minimum either, the row may also end with exit 6 or 9, or with exit 0 no higher
// than where SciPy ends from there. Rows also bound the evaluations: at most twice what an earlier
// build took where it ended right, a count the case names, or a multiple of another row's. The rows and
// SciPy's figures are in fit_cases.txt, written by
//   /usr/bin/python3 bench/fit/fit_cases.py bench/fit/fit_cases_evaluations.txt >
//   tests/engine/fit/fit_cases.txt
// Each row prints one line (row, exit, objective, evaluations, verdict), so a change shows what it
// turns worse. VELMORA_VLMRUN=PATH runs the rows with another vlmrun; VELMORA_FIT_CASES=REGEX runs
// only the rows whose names match.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>

#include "core/util/messages.h"
#include "engine/fit/fit_fixture.h"
#include "support/fit_model_files.h"

namespace {

// A run that takes longer than this is cut off and counted wrong: no case needs more than a few
// seconds when the methods end as they should, and a sanitizer build a few times that.
constexpr int kRowSeconds = 120;

struct Case {
  std::string id, method, ini, rhs, conditions, args, expect, says;
  int repeat = 1, exit = 0;
  fitfiles::Experiment experiment;
  std::vector<fitfiles::Parameter> parameters;  // unnamed: Parameter only points at a name
  std::vector<std::string> names;
  std::map<std::string, double> values;
  double objective = NAN;
  double local = NAN;  // where SciPy ends from the row's start, when that is above its minimum
  long evaluations = 0;
  std::string relativeTo;
  double relativeFactor = 0;
};

std::string Unescaped(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      out += text[i + 1] == 'n' ? '\n' : text[i + 1];
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::vector<Case> ReadCases(const std::string& path) {
  std::vector<Case> cases;
  std::ifstream in(path);
  std::string line;
  Case c;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    const size_t space = line.find(' ');
    const std::string key = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    std::istringstream words(rest);
    if (key == "case") {
      c = Case();
      c.id = rest;
    } else if (key == "method") {
      c.method = rest;
    } else if (key == "ini") {
      c.ini = Unescaped(rest);
    } else if (key == "rhs") {
      c.rhs = Unescaped(rest);
    } else if (key == "conditions") {
      c.conditions = Unescaped(rest);
    } else if (key == "repeat") {
      words >> c.repeat;
    } else if (key == "experiment") {
      words >> c.experiment.type >> c.experiment.variable >> c.experiment.observed;
    } else if (key == "point") {
      double x, y, w;
      words >> x >> y >> w;
      c.experiment.xs.push_back(x);
      c.experiment.ys.push_back(y);
      c.experiment.weights.push_back(w);
    } else if (key == "parameter") {
      std::string name;
      fitfiles::Parameter p{};
      words >> name >> p.lower >> p.upper >> p.step;
      c.names.push_back(name);
      c.parameters.push_back(p);  // named when it is written
    } else if (key == "args") {
      c.args = rest;
    } else if (key == "value") {
      std::string name;
      double v;
      words >> name >> v;
      c.values[name] = v;
    } else if (key == "objective") {
      words >> c.objective;
    } else if (key == "local") {
      words >> c.local;
    } else if (key == "exit") {
      words >> c.exit;
    } else if (key == "expect") {
      c.expect = rest;
    } else if (key == "says") {
      c.says = rest;
    } else if (key == "evaluations") {
      words >> c.evaluations;
    } else if (key == "relative") {
      words >> c.relativeTo >> c.relativeFactor;
    } else if (key == "end") {
      cases.push_back(c);
    }
  }
  return cases;
}

struct Ran {
  int exit = -1;  // -1: cut off or crashed
  double objective = NAN;
  long evaluations = -1;
  double seconds = 0;
  std::string printed;
};

class FitCasesTest : public FitModelTest {
 protected:
  Ran run(const std::string& program, const Case& c) {
    const std::string model = folder + "/case.vmr";
    std::string conditions;
    for (int i = 0; i < c.repeat; ++i) conditions += c.conditions;
    std::vector<fitfiles::Parameter> parameters = c.parameters;
    for (size_t i = 0; i < parameters.size(); ++i) parameters[i].name = c.names[i].c_str();
    EXPECT_TRUE(fitfiles::WriteModel(folder, model, c.ini, c.rhs, parameters, "case.dat")) << c.id;
    testenv::WriteFile(folder + "/case.dat", fitfiles::DataFile(conditions, c.experiment));
    QStringList args = {QString::fromStdString(model), "--task", "fit", "--method",
                        QString::fromStdString(c.method)};
    std::istringstream words(c.args);
    for (std::string w; words >> w;) args << QString::fromStdString(w);
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    QElapsedTimer clock;
    clock.start();
    process.start(QString::fromStdString(program), args);
    Ran r;
    if (!process.waitForFinished(kRowSeconds * 1000)) {
      process.kill();
      process.waitForFinished();
    } else if (process.exitStatus() == QProcess::NormalExit) {
      r.exit = process.exitCode();
    }
    r.seconds = clock.elapsed() / 1000.0;
    r.printed = process.readAll().toStdString();
    r.objective = fitfiles::SummaryValue(r.printed, "objective");
    const double evaluations = fitfiles::SummaryValue(r.printed, "evaluations");
    if (std::isfinite(evaluations)) r.evaluations = static_cast<long>(evaluations);
    return r;
  }

  // Right: at SciPy's minimum (or lower), or every value at SciPy's to 1e-3.
  static bool atMinimum(const Case& c, const Ran& r) {
    if (std::isfinite(r.objective) && r.objective <= c.objective + 1e-6 * std::fabs(c.objective)) return true;
    for (const auto& [name, expected] : c.values) {
      const double got = fitfiles::SummaryValue(r.printed, name);
      if (!(std::fabs(got - expected) <= 1e-3 * std::fabs(expected))) return false;
    }
    return !c.values.empty();
  }

  // Empty when the row ended as it should, else why not.
  static std::string verdict(const Case& c, const Ran& r, const std::map<std::string, long>& evaluations) {
    if (r.exit < 0) return FormatText("no end within %d s", kRowSeconds);
    if (!c.says.empty() && r.printed.find(c.says) == std::string::npos)
      return "does not say \"" + c.says + "\"";
    if (c.expect == "failure") return r.exit == c.exit ? "" : FormatText("exit %d, not %d", r.exit, c.exit);
    const bool right =
        r.exit == 0 && (atMinimum(c, r) || (c.expect == "either" && std::isfinite(c.local) &&
                                            r.objective <= c.local + 1e-6 * std::fabs(c.local)));
    if (c.expect == "either" && r.exit != 0 && r.exit != 6 && r.exit != 9)
      return FormatText("exit %d", r.exit);
    if (c.expect == "minimum" || r.exit == 0) {
      if (r.exit != 0) return FormatText("exit %d where SciPy reaches %.10g", r.exit, c.objective);
      if (!right) return FormatText("exit 0 at %.10g where SciPy reaches %.10g", r.objective, c.objective);
    }
    if (c.evaluations > 0 && r.evaluations > c.evaluations)
      return FormatText("%ld evaluations, more than %ld", r.evaluations, c.evaluations);
    if (!c.relativeTo.empty()) {
      const auto other = evaluations.find(c.relativeTo);
      if (other != evaluations.end() && other->second > 0 && r.evaluations > c.relativeFactor * other->second)
        return FormatText("%ld evaluations, more than %g x the %ld of %s", r.evaluations, c.relativeFactor,
                          other->second, c.relativeTo.c_str());
    }
    return "";
  }
};

TEST_F(FitCasesTest, EveryNamedCaseEndsAtSciPysMinimumOrAsItsCaseAsks) {
  const std::vector<Case> cases = ReadCases(testenv::SourceDir() + "/tests/engine/fit/fit_cases.txt");
  ASSERT_GT(cases.size(), 100u);
  const char* other = std::getenv("VELMORA_VLMRUN");
  const std::string program = other && *other ? other : VLMRUN_PATH;
  const char* only = std::getenv("VELMORA_FIT_CASES");
  const std::regex filter(only && *only ? only : ".*");
  std::map<std::string, long> evaluations;
  int wrong = 0, ran = 0;
  for (const Case& c : cases) {
    if (!std::regex_search(c.id, filter)) continue;
    const Ran r = run(program, c);
    evaluations[c.id] = r.evaluations;
    const std::string why = verdict(c, r, evaluations);
    ++ran;
    if (!why.empty()) ++wrong;
    std::printf("fit case %-58s exit %2d  objective %-14.8g evaluations %-7ld %6.2f s  %s\n", c.id.c_str(),
                r.exit, r.objective, r.evaluations, r.seconds,
                why.empty() ? "ok" : ("WRONG: " + why).c_str());
    std::fflush(stdout);
    EXPECT_TRUE(why.empty()) << c.id << ": " << why << "\n"
                             << r.printed.substr(r.printed.size() > 4000 ? r.printed.size() - 4000 : 0);
  }
  std::printf("fit cases: %d of %d rows as expected (%s)\n", ran - wrong, ran, program.c_str());
}

}  // namespace
