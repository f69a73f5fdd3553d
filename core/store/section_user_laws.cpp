// The user rate laws of PATH, TCN, PON and PIN: per process with its flag set, the law's formula,
// its regulators and its parameters with their fits. The store keeps one law per process, regulators
// 0..9 and parameters 1..9; the reader reads what a file holds beyond that and drops it.

#include <string>

#include "core/store/model_file_items.h"

namespace {

// Writes one network's laws. The use flags for processes 1 to processes come first. Then, for each
// flagged process, one law follows with regulators 0 to kUserLawRegulators and parameters 1 to
// kUserLawParameters. Each parameter has a single fit, taken from row 1 of its value, quality and
// data-file tables.
void writeUserLaws(ModelWriter& w, const char* network, int processes, const int32_t* useUserLaw,
                   const UserLaw* laws) {
  w.print("\n%s->UserLaws\n", network);
  w.put("<P Use User's mechanisms\n");
  w.intList(useUserLaw, processes, " ");
  for (int r = 1; r <= processes; ++r) {
    if (useUserLaw[r] == 0) continue;
    const UserLaw& law = laws[r];
    w.print("R%d UserLaws Count #%d\n", r, 1);
    w.print("%s->RateLawFormula %d\n", network, 1);
    w.print("#\n%s\n", law.Formula);
    // The count written is kUserLawRegulators even though kUserLawRegulators+1 entries follow.
    // This works because readUserLaws treats the count as the last index and loops j from 0
    // through it.
    w.print("Regulators Count #%d\n", kUserLawRegulators);
    // These six captions are written once per law, ahead of all the regulator entries, not once
    // per entry.
    for (const char* key : {"RegulatorID", "RegulatorType", "RegulatorName", "RegulatorVariableName",
                            "RegulatorStoichiometry", "RegulatorConcentration"})
      w.print("<%s->%s &&\n", network, key);
    for (int j = 0; j <= kUserLawRegulators; ++j) {
      w.print("#%d\n", static_cast<int>(law.RegulatorID[j]));
      w.print("#%d\n", static_cast<int>(law.RegulatorType[j]));
      w.print("#%s\n", law.RegulatorName[j]);
      w.print("#%s\n", law.RegulatorVariableName[j]);
      w.print("#%d\n", static_cast<int>(law.RegulatorStoichiometry[j]));
      w.print("#%e\n", static_cast<double>(law.RegulatorConcentration[j]));
    }
    w.print("Rate Law Parameters Count #%d\n", kUserLawParameters);
    w.print("<%s->Parameter ID &&\n", network);
    w.print("\n<%s->Parameter Name  &&\n", network);
    for (int p = 1; p <= kUserLawParameters; ++p) {
      w.print("#%d\n", static_cast<int>(law.ParameterID[p]));
      w.print("#%s\n", law.ParameterName[p]);
      w.print("Fittings Count #%d\n", 1);
      w.print("\n<%s->Parameter Value &&\n", network);
      w.print("\n<%s->Quality of FIT &&\n", network);
      w.print("\n<%s->Exp Data File &&\n", network);
      w.print("#%e\n", static_cast<double>(law.ParameterValue[1][p]));
      w.print("#%e\n", static_cast<double>(law.QualityOfFit[1][p]));
      w.print("#%s\n", law.ExpDataFile[1][p]);
    }
  }
}

// Reads the layout that writeUserLaws writes, but takes every count from the file. When clearFlags
// is set, the use flags are zeroed before they are read.
void readUserLaws(ModelReader& reader, const char* network, int processes, int32_t* use, UserLaw* laws,
                  bool clearFlags) {
  if (clearFlags)
    for (int r = 1; r <= processes; ++r) use[r] = 0;
  reader.intList(use, processes);
  // Every entry beyond the record lands at index 0 or 1 of scratch and overwrites the one before.
  // Only the count in dropped survives.
  static UserLaw scratch;  // laws, regulators and parameters beyond the record are read into it
  int dropped = 0;
  // Reading stops at the end of input, which leaves the laws of any remaining processes as they
  // were.
  for (int r = 1; r <= processes && !reader.atEnd(); ++r) {
    if (!use[r]) continue;
    int lawCount = 0;
    reader.intValue(lawCount);
    for (int k = 1; k <= lawCount && !reader.atEnd(); ++k) {
      UserLaw& law = k == 1 ? laws[r] : scratch;
      if (k > 1) ++dropped;
      reader.rateLaw(law.Formula, reader.formulaText(), "the rate law of process " + std::to_string(r));
      // The count is a last index, not a number of entries: 9 reads regulators 0 through 9, and -1
      // reads none.
      int regulators = -1;
      reader.intValue(regulators);
      for (int j = 0; j <= regulators && !reader.atEnd(); ++j) {
        // Regulators past kUserLawRegulators go to scratch and are counted as dropped. With
        // kUserLawRegulators at 9, a count of 11 sends entries 10 and 11 to scratch and adds 2 to
        // dropped.
        int i = j <= kUserLawRegulators ? j : 0;
        UserLaw& target = j <= kUserLawRegulators ? law : scratch;
        if (j > kUserLawRegulators) ++dropped;
        reader.intValue(target.RegulatorID[i]);
        reader.intValue(target.RegulatorType[i]);
        reader.lineValue(target.RegulatorName[i]);
        reader.lineValue(target.RegulatorVariableName[i]);
        reader.intValue(target.RegulatorStoichiometry[i]);
        double concentration;
        // The concentration is stored only when a number was actually read.
        if (reader.realValue(concentration)) target.RegulatorConcentration[i] = ToFloat(concentration);
      }
      int parameters = 0;
      reader.intValue(parameters);
      for (int p = 1; p <= parameters && !reader.atEnd(); ++p) {
        bool kept = p <= kUserLawParameters;
        UserLaw& target = kept ? law : scratch;
        int pi = kept ? p : 1;
        if (!kept) ++dropped;
        reader.intValue(target.ParameterID[pi]);
        reader.lineValue(target.ParameterName[pi]);
        int fits = 0;
        reader.intValue(fits);
        for (int f = 1; f <= fits && !reader.atEnd(); ++f) {
          // A fit is kept only when its parameter is kept and f is at most kUserLawFits. Fits of a
          // dropped parameter add nothing to dropped, because the parameter itself was already
          // counted once.
          bool fitKept = kept && f <= kUserLawFits;
          UserLaw& fitTarget = fitKept ? law : scratch;
          int fi = fitKept ? f : 1;
          if (kept && !fitKept) ++dropped;
          double value;
          if (reader.realValue(value)) fitTarget.ParameterValue[fi][fitKept ? pi : 1] = ToFloat(value);
          if (reader.realValue(value)) fitTarget.QualityOfFit[fi][fitKept ? pi : 1] = ToFloat(value);
          reader.lineValue(fitTarget.ExpDataFile[fi][fitKept ? pi : 1]);
        }
      }
    }
  }
  // A single message gives the total dropped for this network, for example "3 entries of the TCN
  // user rate laws beyond the record were skipped".
  if (dropped)
    reader.adjust(std::to_string(dropped) + " entries of the " + network +
                  " user rate laws beyond the record were skipped");
}

}  // namespace

// The networks go out in the order PATH, TCN, PON, PIN, and ReadUserLaws reads them in that same
// order.
void WriteUserLaws(ModelWriter& w) {
  ModelStore& s = Store();
  writeUserLaws(w, "PATH", s.PATH->N1, s.PATH->UseUserLaw, s.PATH->UserLaws);
  writeUserLaws(w, "TCN", s.TCN->N1, s.TCN->UseUserLaw, s.TCN->UserLaws);
  writeUserLaws(w, "PON", s.PON->N1, s.PON->UseUserLaw, s.PON->UserLaws);
  writeUserLaws(w, "PIN", s.PIN->N1, s.PIN->UseUserLaw, s.PIN->UserLaws);
}

ReadStep ReadUserLaws(ModelReader& r) {
  ModelStore& s = Store();
  // Only PATH has its use flags zeroed before its read; TCN, PON and PIN pass false.
  readUserLaws(r, "PATH", s.PATH->N1, s.PATH->UseUserLaw, s.PATH->UserLaws, true);
  readUserLaws(r, "TCN", s.TCN->N1, s.TCN->UseUserLaw, s.TCN->UserLaws, false);
  readUserLaws(r, "PON", s.PON->N1, s.PON->UseUserLaw, s.PON->UserLaws, false);
  readUserLaws(r, "PIN", s.PIN->N1, s.PIN->UseUserLaw, s.PIN->UserLaws, false);
  return ReadStep::Continue;
}
