// The model file writer: every item in the file's fixed order, then the safe save.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <string>

#include "core/store/file_operations.h"
#include "core/store/model_data_hooks.h"
#include "core/store/model_file.h"
#include "core/store/model_file_format.h"
#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "core/store/text_scanner.h"
#include "platform/dialogs.h"

std::string ModelFilePath;
std::string BackupFilePath;
std::string ImportModelPath;

namespace {

class ModelWriter {
 public:
  explicit ModelWriter(FILE* file) : f_(file) {}
  bool ok() const { return ok_; }

  void put(const char* text) {
    if (ok_ && std::fputs(text, f_) == EOF) ok_ = false;
  }
  void print(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    if (!ok_) return;
    va_list args;
    va_start(args, format);
    if (std::vfprintf(f_, format, args) < 0) ok_ = false;
    va_end(args);
  }

  // A text between a line "#" and a closing line; "\r\n" is written as "\n".
  void text(const char* body, const char* closing = "#\n") {
    put("#\n");
    std::string copy(body);
    std::string folded;
    folded.reserve(copy.size());
    for (std::size_t i = 0; i < copy.size(); ++i)
      if (!(copy[i] == '\r' && i + 1 < copy.size() && copy[i + 1] == '\n')) folded.push_back(copy[i]);
    if (ok_ && std::fwrite(folded.data(), 1, folded.size(), f_) != folded.size()) ok_ = false;
    put("\n");
    put(closing);
  }

  template <typename T>
  void intList(const T* values, int count, const char* separator) {
    put("#");
    for (int i = 1; i <= count; ++i) print("%d%s", static_cast<int>(values[i]), separator);
    put("\n");
  }
  template <typename T>
  void realList(const T* values, int count, const char* separator) {
    put("#");
    for (int i = 1; i <= count; ++i) print("%e%s", static_cast<double>(values[i]), separator);
    put("\n");
  }
  template <std::size_t N>
  void nameLines(const char (*names)[N], int count) {
    for (int i = 1; i <= count; ++i) print("#%s\n", names[i]);
  }
  template <typename T>
  void triples(T** matrix, int rows, int columns, const char* terminator) {
    put("#");
    for (int r = 1; r <= rows; ++r)
      for (int c = 1; c <= columns; ++c)
        if (matrix[r][c] != 0) print("%d %d %d\n", r, c, static_cast<int>(matrix[r][c]));
    put(terminator);
  }
  void counts(int n1, int n2) { print("#%d %d\n", n1, n2); }
  void constraint(const FluxConstraint& k) {
    print("#%d %e  %d %e  %d %e\n", k.UseEqual, k.Equal, k.UseLower, k.Lower, k.UseUpper, k.Upper);
  }

 private:
  FILE* f_;
  bool ok_ = true;
};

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
    w.print("Regulators Count #%d\n", kUserLawRegulators);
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

void writePlotSet(ModelWriter& w, const char* prefix, const PlotSet& set) {
  w.print("%s 1st Variale for plotting  #%s\n", prefix, set.Variable1);
  w.print("%s 2nd Variable for plotting #%s\n", prefix, set.Variable2);
  w.print("%s 1st Value Maximum for plotting #%e\n", prefix, set.Maximum1);
  w.print("%s 1st Value Minimum for plotting #%e\n", prefix, set.Minimum1);
  w.print("%s 2nd Value Maximum for plotting #%e\n", prefix, set.Maximum2);
  w.print("%s 2nd Value Minimum for plotting #%e\n", prefix, set.Minimum2);
  w.print("%s Title for X Axes#%s\n", prefix, set.XTitle);
  w.print("%s Title for Y Axes#%s\n", prefix, set.YTitle);
}

void writeItems(ModelWriter& w) {
  ModelStore& s = Store();
  const PathBlock& path = *s.PATH;
  const int n1 = path.N1;
  const int n2 = path.N2;
  const int fitCount = FitParameterTable.Count;
  const ModelOptionsRecord& o = ModelOptions;
  const DesignerTablesBlock& designer = *s.DesignerTables;
  NetworkMatricesBlock& matrices = *s.NetworkMatrices;

  // Header
  w.print("%s (new parser) 1 Jul 2006\n", kProgramVersionText);
  w.print("%s\n", kModelFileVersionMark);
  w.print("Number of rows in matrix (Number of activities) #%d\n", n1);
  w.print("Number of cols in matrix (Number of compounds) #%d\n", n2);
  w.print("Initial System dimension #%d\n", o.OdeDimension);
  w.print("Selected Variable(Always TIME for ODE) #%d\n", ContinuationSettings.SelectedIndex);
  w.print("Maximum Value of the Selected Variable #%e\n", OdeSettings.TimeLimit);
  w.print("Minimum Value of the Selected Variable #%e\n", ContinuationSettings.Minimum);
  w.print("Initial Step #%e\n", OdeSettings.InitialStep);
  w.print("Method Accuracy #%e\n", OdeSettings.Tolerance);
  w.print("Maximum Number of Method Steps #%d\n", ContinuationSettings.MaximumSteps);
  w.print("1st Variale for plotting   #%s\n", o.PlotVariable1);
  w.print("2nd Variable for plotting: #%s\n", o.PlotVariable2);
  w.print("1st Value Maximum for plotting #%e\n", o.PlotMaximum1);
  w.print("1st Value Minimum for plotting #%e\n", o.PlotMinimum1);
  w.print("2nd Value Maximum for plotting #%e\n", o.PlotMaximum2);
  w.print("2nd Value Minimum for plotting #%e\n", o.PlotMinimum2);
  w.print("Distance between Plotting points #%e\n", o.PlotPointDistance);
  w.print("Step for Numerical derivation #%e\n", o.NumericalDerivationStep);
  w.print("(Internal) VelmoraStep WWW Demo #%d\n", RunFlags.VelmoraStep);
  w.print("Elementary Constant #%d\n", o.ElementaryConstant);
  w.print("FileOutput #%d\n", RunFlags.FileOutput);
  w.print("TextOutput #%d\n", RunFlags.Logging);
  w.print("DrawOutput #%d\n", RunFlags.Plotting);
  w.print("TransferLast #%d\n", RunFlags.TransferLastPoint);
  w.put("Stoichiometric Matrix \n");
  w.triples(matrices.Stoichiometric, n1, n2, "0 0 0.0\n");
  w.put("&\n");
  w.put("Elementary Constants \n");
  w.realList(designer.DesignerRateConstants, n1 + 2, "  ");
  w.put("Initial Concentrations \n");
  w.realList(designer.DesignerInitialConcentrations, n2, "  ");
  w.put("Initial Stiffness\n");
  w.realList(designer.InitialStiffness, n2, " ");
  w.put("Initial Family Steps\n");
  w.realList(designer.CompoundRateClass, n2, "  ");
  w.print("Number of fitting parameters (Old Income Flux Constant Number) \n#%d\n", fitCount);
  w.print("ABsolute Fitting \n#%d\n", FitterSettings.AbsoluteFitting);
  w.put("Variables for FileOutput \n#");
  for (int i = 1; i <= kFileOutputVariables; ++i)
    w.print("%s  ", o.FileOutputVariables[i][0] ? o.FileOutputVariables[i] : "tmp");
  w.put("\n");
  w.print("(Internal) Temporary Print Option \n#%d\n", o.TemporaryPrintOption);
  w.print("LeastFitting \n#%d\n", FitterSettings.LeastSquares);
  w.print("Output File Name \n#%s\n", OdeSettings.OutputFileName);
  w.print("Experimental Data File Name \n#%s\n", o.ExperimentalDataFileName);

  // Texts of ModelContext 1 and the fitting values
  w.put("Right Hand Sides && \n");
  w.put("Initial Values && \n");
  w.put("Comments Or Varnel DB record  \n");
  w.text(s.text(RhsSlot(1)), "");
  w.text(s.text(IniSlot(1)), "");
  w.text(s.text(CommentsSlot(1)), "#vlm#\n");
  w.print("The Number of Active P[i] for fitting \n#%d \n", FitParameterTable.ActiveCount);
  w.print("Tolerance for fitting \n#%e \n", FitParameterTable.MinimumDesired);
  w.print("Step for fitting \n#%e \n", FitParameterTable.MinimumStep);
  w.put("Indexes of P[i] for fitting \n");
  w.intList(FitParameterTable.IndexMap, fitCount, " ");
  w.put("Minimum for fitting \n");
  w.realList(FitParameterTable.Lower, fitCount, " ");
  w.put("Maximum for fitting \n");
  w.realList(FitParameterTable.Upper, fitCount, " ");
  w.put("Step for fitting \n");
  w.realList(FitParameterTable.Steps, fitCount, " ");
  w.print("Use Implicit Solving Method  Flag \n#%d \n", FitterSettings.UseImplicitSolver);
  w.print("Use Experimental Data Flag \n#%d \n", FitterSettings.UseExperimentalData);

  // PATH tables
  w.print("Pathway Name \n#%s\n", path.PathwayName);
  w.print("Chart file Name\n#%s\n", path.ChartFileName);
  w.put("Compound index\n");
  w.realList(path.CompoundIndex, n2, "  ");
  w.put("Compound Location\n");
  w.realList(path.CompoundLocation, n2, "  ");
  w.put("EC code index\n");
  w.realList(path.ECCodeIndex, n1, "  ");
  w.put("Enzyme location\n");
  w.realList(path.EnzymeLocation, n1, "  ");
  w.put("Compound concentration\n");
  w.realList(path.CompoundConcentration, n2, "  ");
  w.put("Enzyme Concentrations\n");
  w.realList(path.EnzymeConcentration, n1, "  ");
  w.put("Indexes of Mechanisms\n");
  w.intList(path.MechanismIndex, n1, "  ");
  w.put("Cleland Indexes 1->A 2->B 3->C -1->P -2->Q\n");
  w.triples(matrices.ClelandIndexes, n1, n2, "0 0 0\n");
  w.put("Elementary constants\n");
  for (int r = 1; r <= n1; ++r) w.realList(path.ElementaryConstants[r], kConstantsPerReaction, "  ");
  w.put("Kinetic constants\n");
  for (int r = 1; r <= n1; ++r) w.realList(path.KineticConstants[r], kConstantsPerReaction, "  ");
  w.put("X Concentration\n");
  w.realList(path.XConcentration, n2, "  ");
  w.put("Organism Indexes(only for Enzymes)\n");
  w.intList(path.OrganismIndex, n1, " ");
  w.put(">Tigr_Sequence_IDs\n");
  w.nameLines(path.TigrSequenceIDs, n1);
  w.put(">E.coli_Ids\n");
  w.nameLines(path.EColiIDs, n1);
  w.put(">Similarity_Comment_IDs\n");
  w.intList(path.SimilarityCommentIDs, n1, " ");

  // Family, bifurcation parameters and options
  const BifurcationDataBlock& bif = *s.BifurcationData;
  w.print("FamilyOption\n#%d\n", FamilySettings.Enabled);
  w.print("FamilyTimes\n#%d\n", FamilySettings.Count);
  w.print("FamilyStep\n#%e\n", FamilySettings.Step);
  w.print("Title for X Axes\n#%s\n", o.XAxisTitle);
  w.print("Title for Y Axes\n#%s\n", o.YAxisTitle);
  w.print("Use ODE's Solver Flag for fitting\n#%d \n", FitterSettings.UseOdeSolver);
  w.print("Use Sensitivity coefficients\n#%d \n", FitterSettings.UseSensitivity);
  w.print("Type of the bifurcation curve\n#%d \n", bif.IKR);
  w.put("Indices of Active bifurcation parameters\n");
  w.intList(bif.ActiveParameters, 2, " ");
  w.put("Minimum for Active bifurcation parameters\n");
  w.realList(bif.ParameterMinimum, 2, " ");
  w.put("Maximum for Active bifurcation parameters\n");
  w.realList(bif.ParameterMaximum, 2, " ");
  w.put("Initial Steps for Active bifurcation parameters\n");
  w.realList(bif.ParameterInitialStep, 2, " ");
  w.print("Use Linlbf Solver Flag for fitting\n#%d \n", FitterSettings.UseLinlbfSolver);
  w.print("Redraw Plot Window\n#%d \n", o.RedrawPlotWindow);
  w.print("Variable for Family\n#%s \n", FamilySettings.VariableName);
  w.print("Sign for Family\n#%s \n", FamilySettings.RuleText);
  w.print("Initial  for Family\n#%e \n", FamilySettings.Start);

  // Continuation settings
  const ContinuationSettingsRecord& c = ContinuationSettings;
  const BifurcationPageSettingsRecord& b = BifurcationPageSettings;
  w.print("Implicit Algebraic System Dimension\n#%d\n", c.SystemDimension);
  w.print("Implicit Selected Variable\n#%d\n", c.SelectedIndex);
  w.print("Implicit Selected Variable Min \n#%e\n", c.Minimum);
  w.print("Implicit Selected Variable Max \n#%e\n", c.Maximum);
  w.print("Implicit Steps Number \n#%d\n", c.MaximumSteps);
  w.print("Implicit Initial Step \n#%f\n", c.InitialStep);
  w.print("Implicit Tolerance    \n#%e\n", c.Tolerance);
  w.print("Explicit Selected Variable  \n#%d\n", c.ExplicitIndex);
  w.print("Explicit Selected Variable Min \n#%e\n", c.ExplicitMinimum);
  w.print("Explicit Selected Variable Max \n#%e\n", c.ExplicitMaximum);
  w.print("Explicit Initial Step \n#%f\n", c.ExplicitStep);
  w.print("Bifurcation Algebraic System Dimension\n#%d\n", b.SystemDimension);
  w.print("Bifurcation Selected Variable\n#%d\n", b.SelectedIndex);
  w.print("Bifurcation Selected Variable Min \n#%e\n", b.Minimum);
  w.print("Bifurcation Selected Variable Max \n#%e\n", b.Maximum);
  w.print("Bifurcation Steps Number\n#%d\n", b.StepsNumber);
  w.print("Bifurcation Initial Step\n#%f\n", b.InitialStep);
  w.print("Bifurcation Tolerance\n#%e\n", b.Tolerance);

  for (int page = 0; page < kPlotPageCount; ++page)
    writePlotSet(w, kPlotPagePrefix[page], PlotSettings[page]);

  // Names and parameter lists
  w.put(">Reaction Names\n");
  w.nameLines(path.ReactionNames, n1);
  w.put(">Compound Names\n");
  w.nameLines(path.CompoundNames, n2);
  w.put(">Mechanism Rate Low expression -Kinetic or Elementary constants\n");
  w.intList(path.MechanismRateLaw, n1, " ");
  w.put(">Mechanism  Rate (Fast)\n");
  w.intList(path.MechanismRateFast, n1, " ");
  w.put(">Parameters for Fitting\n");
  w.nameLines(FitParameterTable.Names, fitCount);
  w.put(">Parameters for Bifurcation\n");
  w.nameLines(o.BifurcationParameterNames, fitCount);
  w.put(">Parameters for Implicit\n");
  w.nameLines(o.ImplicitVariableNames, fitCount);
  w.put(">Parameters for Explicit\n");
  w.nameLines(o.ExplicitVariableNames, fitCount);
  for (int page = 0; page < kPlotPageCount; ++page)
    w.print("Z axis %s#%s\n", kPlotPagePrefix[page], PlotSettings[page].ZTitle);
  w.put(">Parameters for Sensitivity\n");
  w.nameLines(o.SensitivityParameterNames, fitCount);
  w.put(">Compound Varnel Names\n");
  w.nameLines(path.VarnelCompoundNames, n2);
  w.put(">Varnel Location\n");
  w.nameLines(path.VarnelLocations, n2);
  w.put(">Varnel ReactionName\n");
  w.nameLines(path.VarnelReactionNames, n1);

  // Network blocks
  const NameBlock& mrn = *s.MRN;
  const GeneNetworkBlock& pon = *s.PON;
  const NameBlock& pgn = *s.PGN;
  const GeneNetworkBlock& pin = *s.PIN;
  const NameBlock& rin = *s.RIN;
  const TcnBlock& tcn = *s.TCN;
  w.put("Metabolic Regulation ReactionName\n");
  w.counts(mrn.N1, mrn.N2);
  w.nameLines(mrn.ProcessNames, mrn.N1);
  w.put("Metabolic Regulation CompoundName\n");
  w.nameLines(mrn.EntityNames, mrn.N2);
  w.put("MetabolicRegulation\n#0 0 0\n");
  w.put("Operon Name Operon\n");
  w.counts(pon.N1, pon.N2);
  w.nameLines(pon.ProcessNames, pon.N1);
  w.put("Gene Name Operon\n");
  w.nameLines(pon.EntityNames, pon.N2);
  w.put("Operon Structure\n");
  w.triples(pon.StructureMatrix, pon.N1, pon.N2, "0 0 0\n");
  w.put("GeneticNetwork InteractionName\n");
  w.counts(pgn.N1, pgn.N2);
  w.nameLines(pgn.ProcessNames, pgn.N1);
  w.put("GeneticNetwork GeneProductName\n");
  w.nameLines(pgn.EntityNames, pgn.N2);
  w.put("Genetic Network\n#0 0 0\n");
  w.put("Interaction ProcessName\n");
  w.counts(pin.N1, pin.N2);
  w.nameLines(pin.ProcessNames, pin.N1);
  w.put("Interaction GeneProductName\n");
  w.nameLines(pin.EntityNames, pin.N2);
  w.put("InteractionNetwork\n");
  w.triples(pin.StructureMatrix, pin.N1, pin.N2, "0 0 0\n");
  w.put("<Interaction Regulation ProcessName\n");
  w.counts(rin.N1, rin.N2);
  w.nameLines(rin.ProcessNames, rin.N1);
  w.put("<Interaction Regulation GeneProductName\n");
  w.nameLines(rin.EntityNames, rin.N2);
  w.put("<InteractionRegulation\n#0 0 0\n");
  w.put("<PATH->ReverseReactionID\n");
  w.intList(path.ReverseReactionID, n1, " ");
  w.put("<PATH->ExternalFluxID\n");
  w.intList(path.ExternalFluxID, n1, " ");
  w.put("<PATH->Type\n");
  w.intList(path.Type, n2, " ");
  w.put("<PON->Type\n");
  w.intList(pon.Type, pon.N2, " ");
  w.put("<PIN->Type\n");
  w.intList(pin.Type, pin.N2, " ");
  w.put("<Metabolic model Dimension\n");
  w.counts(n1, n2);
  w.put("<Total Cellular Model Dimension\n");
  w.counts(tcn.N1, tcn.N2);
  w.put("<Total Cellular Process Names\n");
  w.nameLines(tcn.ProcessNames, tcn.N1);
  w.put("<Total Entity Names\n");
  w.nameLines(tcn.EntityNames, tcn.N2);
  w.put("<Index Link to metabolic\n");
  w.intList(tcn.LinkToMetabolic, tcn.N2, " ");
  w.put("<Index Link to genetic\n");
  w.intList(tcn.LinkToGenetic, tcn.N2, " ");
  w.put("<Index Link to protein\n");
  w.intList(tcn.LinkToProtein, tcn.N2, " ");
  w.put("<Total Network Matrix\n");
  w.triples(tcn.StructureMatrix, tcn.N1, tcn.N2, "0 0 0\n");
  w.put("<Total Regulation Network\n#0 0 0\n");
  w.put("<E Index Total\n");
  w.intList(tcn.EIndexTotal, tcn.N2, " ");
  w.put("\n<P Index Total\n");
  w.intList(tcn.PIndexTotal, tcn.N1, " ");
  w.put("\n<E Index Metabolic\n");
  w.intList(path.EIndexMetabolic, n2, " ");
  w.put("\n<P Index Metabolic\n");
  w.intList(path.PIndexMetabolic, n1, " ");
  w.put("\n<E Index Genetic\n");
  w.intList(pon.EIndex, pon.N2, " ");
  w.put("\n<P Index Genetic\n");
  w.intList(pon.PIndex, pon.N1, " ");
  w.put("\n<E Index Protein\n");
  w.intList(pin.EIndex, pin.N2, " ");
  w.put("\n<P Index Protein\n");
  w.intList(pin.PIndex, pin.N1, " ");

  // Rate-law formulas, texts and pool flags
  w.put("\n<M Reaction Laws\n");
  for (int i = 1; i <= n2; ++i) w.print("#%s\n", path.UserLaws[i].Formula);
  w.put("<P Use User's mechanisms\n");
  w.intList(path.UseUserLaw, n1, " ");
  for (const TextGroup& group : kSavedTextGroups) {
    for (int k = group.firstContext; k < group.firstContext + 4; ++k) {
      w.print("\n<%s %d\n", group.key, k);
      w.text(s.text(group.slot(k)));
    }
  }
  for (int i = 1; i <= 4; ++i)
    w.print("%sUseUsersPools[%d] \n#%d\n", i == 1 ? "\n" : "", i, o.UseUsersPools[i]);
  w.put("\n");
  w.put("<NetworkID \n");
  w.intList(FitParameterTable.NetworkID, fitCount, " ");
  w.put("<ProcessID \n");
  w.intList(FitParameterTable.ProcessID, fitCount, " ");
  w.put("<RateLawID \n");
  w.intList(FitParameterTable.RateLawID, fitCount, " ");
  w.put("<ParameterID \n");
  w.intList(FitParameterTable.ParameterID, fitCount, " ");

  // User rate laws
  writeUserLaws(w, "PATH", n1, path.UseUserLaw, path.UserLaws);
  writeUserLaws(w, "TCN", tcn.N1, tcn.UseUserLaw, tcn.UserLaws);
  writeUserLaws(w, "PON", pon.N1, pon.UseUserLaw, pon.UserLaws);
  writeUserLaws(w, "PIN", pin.N1, pin.UseUserLaw, pin.UserLaws);

  // Flux-balance data
  const FbaDataBlock& fba = *s.FbaData;
  w.put("FBA internal fluxes constraints\n");
  for (int r = 1; r <= n1; ++r) w.constraint(fba.Internal[r]);
  w.put("External metabolites\n#");
  for (int i = 1; i <= n2; ++i) w.print("%d  ", fba.Compound[i].External);
  w.put("\n");
  w.put("Exchange fluxes direction\n#");
  for (int i = 1; i <= n2; ++i) w.print("%d  ", fba.Compound[i].ExchangeDirection);
  w.put("\n");
  w.put("Exchange fluxes constraints\n");
  for (int i = 1; i <= n2; ++i) w.constraint(fba.Compound[i].Exchange);
  w.put("Metabolites biomass composition\n#");
  for (int i = 1; i <= n2; ++i) w.print("%e  ", fba.Compound[i].BiomassComposition);
  w.put("\n");
  w.put("Metabolites maintenance energy requirements composition\n#");
  for (int i = 1; i <= n2; ++i) w.print("%e  ", fba.Compound[i].MaintenanceComposition);
  w.put("\n");
  w.print("Use biomass flux\n#%d \n", fba.UseBiomassFlux);
  w.put("Biomass constraint\n");
  w.constraint(fba.Biomass);
  w.print("Use maintenance flux\n#%d \n", fba.UseMaintenanceFlux);
  w.put("Maintenance energy requirements constraint\n");
  w.constraint(fba.Maintenance);
  w.print("Biomass objective function contribution\n#%e \n", fba.BiomassObjective);
  w.print("Maintenance energy requirements objective function contribution\n#%e \n",
          fba.MaintenanceObjective);
  w.put("Internal fluxes objective function contribution\n");
  w.realList(fba.InternalObjective, n1, "  ");
  w.put("Exchange fluxes objective function contribution\n");
  w.realList(fba.ExchangeObjective, n2, "  ");
  w.print("Maximize objective function\n#%d \n", fba.Maximize);

  // Comments and the tail
  for (int k = 0; k < kModelContextCount; ++k) {
    w.print("\n<COMMENTS %d\n", k);
    w.text(s.text(CommentsSlot(k)), "#vlm#\n");
  }
}

void writeTail(ModelWriter& w, FILE* file, bool& hooksOk) {
  const Plot3DSettingsRecord& p = Plot3DSettings;
  w.print("%d\n%d\n%s\n%f\n%f\n", p.OdeQuality, p.OdeDivisions, p.OdeVariable, p.OdeMaximum, p.OdeMinimum);
  w.print("%d\n%d\n%s\n%f\n", p.ImplicitDivisions, p.ImplicitQuality, p.ImplicitVariable, p.ImplicitValue);
  if (w.ok() && (std::fflush(file) != 0 || !ModelData().writeElementSections(file))) hooksOk = false;
  w.print("%s\n         \n", kEndMarker);
}

void report(const std::string& text) {
  ErrorBox(text.c_str());
}

}  // namespace

std::string BackupPathFor(const std::string& modelPath) {
  // The backup stays beside the model: a three-character extension becomes "bac", any other name
  // gets ".bac" appended.
  const std::size_t base = modelPath.find_last_of('/') + 1;
  const std::size_t n = modelPath.size();
  if (n >= base + 4 && modelPath[n - 4] == '.') return modelPath.substr(0, n - 3) + "bac";
  return modelPath + ".bac";
}

// Writes the items into an open file; false when a write failed.
bool WriteModelItems(FILE* file) {
  ScopedCLocale cLocale;
  ModelWriter w(file);
  writeItems(w);
  bool hooksOk = true;
  if (w.ok() && std::fflush(file) == 0) {
    // The model elements write their block and sections straight into the file.
    hooksOk = ModelData().saveModelDataBlock(file);
  }
  if (w.ok() && hooksOk) writeTail(w, file, hooksOk);
  return w.ok() && hooksOk && !std::ferror(file);
}

int WriteModelFile() {
  ModelOptions.PrepareForOptimization = 1;
  if (!Store().allocated()) {
    report("No model is open; nothing was saved.");
    return -1;
  }
  std::string problem = FindUnwritableValue();
  if (!problem.empty()) {
    report("The model was not saved: " + problem);
    return -1;
  }
  const std::string targetProblem = SaveTargetProblem(ModelFilePath);
  if (!targetProblem.empty()) {
    report(targetProblem);
    return -1;
  }
  FileOperations& ops = FileOps();
  const std::string folder = FolderOfPath(ModelFilePath);
  // A temporary file of its own: saves running side by side in one folder never share one.
  std::string tmpPath;
  FILE* file = ops.createTemporary(folder, tmpPath);
  if (!file) {
    report("Unable to create a temporary file in " + folder + ": " + std::strerror(errno));
    return -1;
  }
  const FileIdentity written = IdentityOf(file);
  bool ok = WriteModelItems(file);
  ok = ops.finishWriting(file) && ok;
  if (!ok) {
    ops.remove(tmpPath);
    report("Error writing .tmp file: the model file was not replaced");
    return -1;
  }

  // The new backup is made under a name of its own and replaces the old one only after the model
  // file has been replaced, so a failure at any step leaves both files as they were. Only a
  // regular file is backed up, and only a regular file at the backup name is replaced.
  const std::string backup = BackupPathFor(ModelFilePath);
  std::string newBackup;
  struct stat info;
  if (backup != ModelFilePath && ::lstat(ModelFilePath.c_str(), &info) == 0 && S_ISREG(info.st_mode)) {
    bool linked = false;
    for (int attempt = 0; attempt < 100 && !linked; ++attempt) {
      newBackup = UniqueNameIn(folder, "bac", ".tmp");
      linked = ops.linkOrCopy(ModelFilePath, newBackup);
      if (!linked && errno != EEXIST) break;
    }
    if (!linked) {
      const std::string reason = std::strerror(errno);
      ops.remove(tmpPath);
      report("Error renaming .vmr to .bac: " + reason);
      return -1;
    }
  }
  if (!ops.rename(tmpPath, ModelFilePath)) {
    const std::string reason = std::strerror(errno);
    ops.remove(tmpPath);
    if (!newBackup.empty()) ops.remove(newBackup);
    report("Error renaming .tmp to .vmr: " + reason);
    return -1;
  }
  // Another save of the same file may have put its own file in place right after ours.
  if (!PathIsFile(ModelFilePath, written)) {
    if (!newBackup.empty()) ops.remove(newBackup);
    report("The model file " + ModelFilePath +
           " was replaced by another save at the same time; this save is not in it.");
    return -1;
  }
  if (!newBackup.empty()) {
    const bool backupFree = ::lstat(backup.c_str(), &info) != 0 || S_ISREG(info.st_mode);
    if (!backupFree || !ops.rename(newBackup, backup)) {
      // The model is saved; only its backup could not be renewed.
      ops.remove(newBackup);
      report("Error removing old .bac file" +
             std::string(backupFree ? "" : ": " + backup + " is not a regular file"));
      return 0;
    }
    // When the backup already was this same file (another save linked it), the rename leaves both
    // names in place.
    ops.remove(newBackup);
    BackupFilePath = backup;
  }
  return 0;
}

// ---- What the format cannot carry ------------------------------------------------------------
namespace {

class WritabilityCheck {
 public:
  bool failed() const { return !problem.empty(); }
  std::string problem;

  void count(const char* field, int value, int maximum) {
    if (failed() || (value >= 0 && value <= maximum)) return;
    problem = std::string(field) + " (" + std::to_string(value) + ") is outside 0.." +
              std::to_string(maximum) + ".";
  }
  // A value written as the rest of a line.
  void lineValue(const std::string& field, const char* value) {
    if (failed() || !std::strpbrk(value, "\r\n")) return;
    problem = field + " holds a line break, which the model file cannot keep.";
  }
  template <std::size_t N>
  void names(const std::string& field, const char (*table)[N], int count) {
    for (int i = 1; i <= count && !failed(); ++i) lineValue(field + " " + std::to_string(i), table[i]);
  }
  // A value read back as one word.
  void word(const std::string& field, const char* value, bool mayBeEmpty) {
    if (failed()) return;
    bool blank = false;
    for (const char* c = value; *c; ++c) blank = blank || std::isspace(static_cast<unsigned char>(*c));
    if (blank)
      problem = field + " holds a blank, which the model file cannot keep in this value.";
    else if (!mayBeEmpty && !*value)
      problem = field + " is empty, which the model file cannot keep.";
  }
  // A text between two '#' lines.
  void text(const std::string& field, const char* value) {
    if (failed() || !std::strchr(value, '#')) return;
    problem = field + " holds the character '#', which the model file cannot keep in this text.";
  }
  // A comment ends at a '#' followed, on the same line, by "vlm" and another '#'.
  void comment(const std::string& field, const char* value) {
    if (failed()) return;
    for (const char* hash = std::strchr(value, '#'); hash; hash = std::strchr(hash + 1, '#')) {
      const char* end = hash + 1;
      while (*end && *end != '#' && *end != '\n' && end - hash < kTextPieceSize) ++end;
      if (*end == '#' && std::strncmp(hash + 1, "vlm", 3) == 0 && end - hash > 3) {
        problem = field + " holds the sequence \"#vlm\" ... \"#\", which ends a comment in the model file.";
        return;
      }
    }
  }
};

void checkUserLaws(WritabilityCheck& check, const char* network, int processes, const int32_t* use,
                   const UserLaw* laws) {
  for (int r = 1; r <= processes && !check.failed(); ++r) {
    if (!use[r]) continue;
    const UserLaw& law = laws[r];
    std::string where = std::string(network) + " user rate law " + std::to_string(r);
    check.lineValue(where + " formula", law.Formula);
    check.text(where + " formula", law.Formula);
    for (int j = 0; j <= kUserLawRegulators; ++j) {
      check.lineValue(where + " regulator name", law.RegulatorName[j]);
      check.lineValue(where + " regulator variable name", law.RegulatorVariableName[j]);
    }
    for (int p = 1; p <= kUserLawParameters; ++p) {
      check.lineValue(where + " parameter name", law.ParameterName[p]);
      check.lineValue(where + " exp data file", law.ExpDataFile[1][p]);
    }
  }
}

}  // namespace

std::string FindUnwritableValue() {
  ModelStore& s = Store();
  if (!s.allocated()) return "no model is open.";
  WritabilityCheck check;
  const int dim = s.networkDim;
  const PathBlock& path = *s.PATH;
  check.count("PATH->N1", path.N1, dim);
  check.count("PATH->N2", path.N2, dim);
  check.count("TCN->N1", s.TCN->N1, dim);
  check.count("TCN->N2", s.TCN->N2, dim);
  check.count("PON->N1", s.PON->N1, dim);
  check.count("PON->N2", s.PON->N2, dim);
  check.count("PIN->N1", s.PIN->N1, dim);
  check.count("PIN->N2", s.PIN->N2, dim);
  check.count("MRN->N1", s.MRN->N1, kMaxDimension);
  check.count("MRN->N2", s.MRN->N2, kMaxDimension);
  check.count("PGN->N1", s.PGN->N1, kMaxDimension);
  check.count("PGN->N2", s.PGN->N2, kMaxDimension);
  check.count("RIN->N1", s.RIN->N1, kMaxDimension);
  check.count("RIN->N2", s.RIN->N2, kMaxDimension);
  check.count("Number of fitting parameters", FitParameterTable.Count, kFitParameterCapacity);
  if (check.failed()) return check.problem;

  const ModelOptionsRecord& o = ModelOptions;
  const int fitCount = FitParameterTable.Count;
  check.lineValue("1st Variable for plotting", o.PlotVariable1);
  check.lineValue("2nd Variable for plotting", o.PlotVariable2);
  for (int i = 1; i <= kFileOutputVariables; ++i)
    check.word("Variable for FileOutput " + std::to_string(i), o.FileOutputVariables[i], true);
  check.lineValue("Output File Name", OdeSettings.OutputFileName);
  check.lineValue("Experimental Data File Name", o.ExperimentalDataFileName);
  check.lineValue("Pathway Name", path.PathwayName);
  check.lineValue("Chart file Name", path.ChartFileName);
  check.names("Tigr sequence ID", path.TigrSequenceIDs, path.N1);
  check.names("E. coli ID", path.EColiIDs, path.N1);
  check.lineValue("Title for X Axes", o.XAxisTitle);
  check.lineValue("Title for Y Axes", o.YAxisTitle);
  check.lineValue("Variable for Family", FamilySettings.VariableName);
  check.lineValue("Sign for Family", FamilySettings.RuleText);
  for (int page = 0; page < kPlotPageCount; ++page) {
    const PlotSet& set = PlotSettings[page];
    std::string prefix = kPlotPagePrefix[page];
    check.lineValue(prefix + " 1st Variable for plotting", set.Variable1);
    check.lineValue(prefix + " 2nd Variable for plotting", set.Variable2);
    check.lineValue(prefix + " Title for X Axes", set.XTitle);
    check.lineValue(prefix + " Title for Y Axes", set.YTitle);
    check.lineValue("Z axis " + prefix, set.ZTitle);
  }
  check.names("Reaction name", path.ReactionNames, path.N1);
  check.names("Compound name", path.CompoundNames, path.N2);
  check.names("Parameter for fitting", FitParameterTable.Names, fitCount);
  check.names("Parameter for bifurcation", o.BifurcationParameterNames, fitCount);
  check.names("Parameter for implicit", o.ImplicitVariableNames, fitCount);
  check.names("Parameter for explicit", o.ExplicitVariableNames, fitCount);
  check.names("Parameter for sensitivity", o.SensitivityParameterNames, fitCount);
  check.names("Varnel compound name", path.VarnelCompoundNames, path.N2);
  check.names("Varnel location", path.VarnelLocations, path.N2);
  check.names("Varnel reaction name", path.VarnelReactionNames, path.N1);
  check.names("MRN reaction name", s.MRN->ProcessNames, s.MRN->N1);
  check.names("MRN compound name", s.MRN->EntityNames, s.MRN->N2);
  check.names("PON operon name", s.PON->ProcessNames, s.PON->N1);
  check.names("PON gene name", s.PON->EntityNames, s.PON->N2);
  check.names("PGN interaction name", s.PGN->ProcessNames, s.PGN->N1);
  check.names("PGN gene product name", s.PGN->EntityNames, s.PGN->N2);
  check.names("PIN process name", s.PIN->ProcessNames, s.PIN->N1);
  check.names("PIN gene product name", s.PIN->EntityNames, s.PIN->N2);
  check.names("RIN process name", s.RIN->ProcessNames, s.RIN->N1);
  check.names("RIN gene product name", s.RIN->EntityNames, s.RIN->N2);
  check.names("TCN process name", s.TCN->ProcessNames, s.TCN->N1);
  check.names("TCN entity name", s.TCN->EntityNames, s.TCN->N2);
  for (int i = 1; i <= path.N2 && !check.failed(); ++i)
    check.lineValue("Reaction law " + std::to_string(i), path.UserLaws[i].Formula);

  static const char* const kContextTexts[] = {"Right hand sides", "Initial values", "Pools"};
  for (int k = 0; k < kModelContextCount && !check.failed(); ++k) {
    std::string context = " of model context " + std::to_string(k);
    check.text(kContextTexts[0] + context, s.text(RhsSlot(k)));
    check.text(kContextTexts[1] + context, s.text(IniSlot(k)));
    check.text(kContextTexts[2] + context, s.text(PoolsSlot(k)));
    check.comment("Comments" + context, s.text(CommentsSlot(k)));
  }
  checkUserLaws(check, "PATH", path.N1, path.UseUserLaw, path.UserLaws);
  checkUserLaws(check, "TCN", s.TCN->N1, s.TCN->UseUserLaw, s.TCN->UserLaws);
  checkUserLaws(check, "PON", s.PON->N1, s.PON->UseUserLaw, s.PON->UserLaws);
  checkUserLaws(check, "PIN", s.PIN->N1, s.PIN->UseUserLaw, s.PIN->UserLaws);
  check.word("3D plot variable of the ODE page", Plot3DSettings.OdeVariable, false);
  check.word("3D plot variable of the implicit page", Plot3DSettings.ImplicitVariable, false);
  return check.problem;
}
