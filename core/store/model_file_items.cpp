// The model file's layout and its labelled values, written and read from the same rows.

#include "core/store/model_file_items.h"

#include <initializer_list>

#include "core/store/model_settings.h"

namespace {

// Runs after the "Step for Numerical derivation" row: only when that value was actually read does
// the continuation settings' step follow it, so a file without the value leaves
// ContinuationSettings.DerivationStep as it was.
void derivationStepRead(bool read) {
  if (read) ContinuationSettings.DerivationStep = ModelOptions.NumericalDerivationStep;
}
// The implicit and explicit pages name their selected variable after the index.
void implicitDimensionRead(bool) {
  // Runs whether or not the dimension was read, so the name always follows whatever
  // SystemDimension now holds; with SystemDimension 3 the implicit page's first variable name
  // becomes "X[3]".
  CopyToField(ModelOptions.ImplicitVariableNames[0],
              ("X[" + std::to_string(ContinuationSettings.SystemDimension) + "]").c_str());
}
// Like the implicit page, this ignores the read flag: with ExplicitIndex 2 the explicit page's
// first variable name becomes "X[2]".
void explicitIndexRead(bool) {
  CopyToField(ModelOptions.ExplicitVariableNames[0],
              ("X[" + std::to_string(ContinuationSettings.ExplicitIndex) + "]").c_str());
}

}  // namespace

// Writes the row as label, '#', the value in its format, then the row's `after` text. Nothing is
// returned: a failed write is latched in the writer's ok() flag, which stays false for every later
// put and print.
void WriteItem(ModelWriter& w, const ModelFileItem& item) {
  w.put(item.label.c_str());
  w.put("#");
  const ItemField& f = item.field;
  // Each format dereferences the one ItemField pointer that its constructor set, so a row's format
  // must match its field: Int with an int, Real and Fixed with a double, Line and LineWithBlank
  // with a char array, Constraint with a FluxConstraint.
  switch (item.format) {
    case ItemFormat::Int:
      w.print("%d", *f.integer);
      break;
    case ItemFormat::Real:
      w.print("%e", *f.real);
      break;
    case ItemFormat::Fixed:
      // "%f" writes six digits after the point, so a value of 0.0000004 is written as 0.000000 and
      // reads back as 0.
      w.print("%f", *f.real);
      break;
    case ItemFormat::Line:
      w.put(f.text);
      break;
    // The blank written here is the one that lineValueWithBlank strips from the end of the value
    // when the file is read.
    case ItemFormat::LineWithBlank:
      w.put(f.text);
      w.put(" ");
      break;
    // constraintValue, not constraint(): the '#' has already been written after the label, so only
    // the three flags and values follow it.
    case ItemFormat::Constraint:
      w.constraintValue(*f.constraint);
      break;
  }
  // Most rows end with "\n"; several use " \n". A label that itself ends in "\n" puts the '#' and
  // its value on the line after the label.
  w.put(item.after);
}

// The label is never compared: each reader primitive skips to the next '#' and parses what follows
// it. A row is therefore found only by its position, and the reader must run over the rows in
// exactly the writer's order.
bool ReadItem(ModelReader& r, const ModelFileItem& item) {
  const ItemField& f = item.field;
  bool read = false;
  switch (item.format) {
    case ItemFormat::Int:
      // intValue assigns only after a successful parse, so a missing value leaves the field
      // unchanged.
      read = r.intValue(*f.integer);
      break;
    case ItemFormat::Real:
    // Fixed differs from Real only in how it is written; both are parsed by realValue.
    case ItemFormat::Fixed:
      read = r.realValue(*f.real);
      break;
    case ItemFormat::Line:
      // No knownEmpty flag is passed, so an empty line still writes the field; only table reads
      // skip empty values in a blank store.
      read = r.lineValue(f.text, f.capacity);
      break;
    case ItemFormat::LineWithBlank:
      read = r.lineValueWithBlank(f.text, f.capacity);
      break;
    case ItemFormat::Constraint:
      read = r.constraint(*f.constraint);
      break;
  }
  // The hook runs even when no value was found and receives the result, so each hook decides for
  // itself whether a missing value matters.
  if (item.afterRead) item.afterRead(read);
  return read;
}

// Built for each read and write: some values (the pathway's names, the bifurcation curve's type, the
// flux-balance settings) live in the store's blocks, made per open model.
std::vector<ModelFileEntry> ModelFileLayout() {
  using F = ItemFormat;
  // The PATH, FbaData and BifurcationData blocks are dereferenced here, so they must exist before
  // the layout is built; ItemField keeps pointers into them, so a layout belongs to the store it
  // was built for.
  ModelStore& s = Store();
  PathBlock& path = *s.PATH;
  ModelOptionsRecord& o = ModelOptions;
  OdeSettingsRecord& ode = OdeSettings;
  ContinuationSettingsRecord& c = ContinuationSettings;
  BifurcationPageSettingsRecord& b = BifurcationPageSettings;
  FamilySettingsRecord& family = FamilySettings;
  FitterSettingsRecord& fitter = FitterSettings;
  FbaDataBlock& fba = *s.FbaData;

  std::vector<ModelFileEntry> layout;
  layout.reserve(160);
  // Entries are appended in call order, and that order is the file's order: moving an add call or
  // a row shifts every later value to a different field when the file is read back.
  auto add = [&layout](std::initializer_list<ModelFileEntry> entries) {
    layout.insert(layout.end(), entries);
  };
  // c.SelectedIndex, c.Minimum and c.MaximumSteps each sit in two rows, in the header and among
  // the implicit rows; both rows write the same value, and on reading the later row wins. The
  // writer-less ReadOldFileSettings step stands just before the continuation rows because files
  // without the '*' mark end there.
  add({
      ModelFileSection{WriteHead, ReadHead},
      ModelFileItem{"Selected Variable(Always TIME for ODE) ", F::Int, c.SelectedIndex},
      ModelFileItem{"Maximum Value of the Selected Variable ", F::Real, ode.TimeLimit},
      ModelFileItem{"Minimum Value of the Selected Variable ", F::Real, c.Minimum},
      ModelFileItem{"Initial Step ", F::Real, ode.InitialStep},
      ModelFileItem{"Method Accuracy ", F::Real, ode.Tolerance},
      ModelFileItem{"Maximum Number of Method Steps ", F::Int, c.MaximumSteps},
      ModelFileItem{"1st Variale for plotting   ", F::Line, o.PlotVariable1},
      ModelFileItem{"2nd Variable for plotting: ", F::Line, o.PlotVariable2},
      ModelFileItem{"1st Value Maximum for plotting ", F::Real, o.PlotMaximum1},
      ModelFileItem{"1st Value Minimum for plotting ", F::Real, o.PlotMinimum1},
      ModelFileItem{"2nd Value Maximum for plotting ", F::Real, o.PlotMaximum2},
      ModelFileItem{"2nd Value Minimum for plotting ", F::Real, o.PlotMinimum2},
      ModelFileItem{"Distance between Plotting points ", F::Real, o.PlotPointDistance},
      ModelFileItem{"Step for Numerical derivation ", F::Real, o.NumericalDerivationStep, "\n",
                    derivationStepRead},
      ModelFileItem{"(Internal) VelmoraStep WWW Demo ", F::Int, RunFlags.VelmoraStep},
      ModelFileItem{"Elementary Constant ", F::Int, o.ElementaryConstant},
      ModelFileItem{"FileOutput ", F::Int, RunFlags.FileOutput},
      ModelFileItem{"TextOutput ", F::Int, RunFlags.Logging},
      ModelFileItem{"DrawOutput ", F::Int, RunFlags.Plotting},
      ModelFileItem{"TransferLast ", F::Int, RunFlags.TransferLastPoint},
      ModelFileSection{WriteDesignerTables, ReadDesignerTables},
      ModelFileSection{WriteFitParameterCount, ReadFitParameterCount},
      ModelFileItem{"ABsolute Fitting \n", F::Int, fitter.AbsoluteFitting},
      ModelFileSection{WriteFileOutputVariables, ReadFileOutputVariables},
      ModelFileItem{"(Internal) Temporary Print Option \n", F::Int, o.TemporaryPrintOption},
      ModelFileItem{"LeastFitting \n", F::Int, fitter.LeastSquares},
      ModelFileItem{"Output File Name \n", F::Line, ode.OutputFileName},
      ModelFileItem{"Experimental Data File Name \n", F::Line, o.ExperimentalDataFileName},
      ModelFileSection{WriteFirstTexts, ReadFirstTexts},
      ModelFileItem{"The Number of Active P[i] for fitting \n", F::Int, FitParameterTable.ActiveCount, " \n"},
      ModelFileItem{"Tolerance for fitting \n", F::Real, FitParameterTable.MinimumDesired, " \n"},
      ModelFileItem{"Step for fitting \n", F::Real, FitParameterTable.MinimumStep, " \n"},
      ModelFileSection{WriteFitParameterLists, ReadFitParameterLists},
      ModelFileItem{"Use Implicit Solving Method  Flag \n", F::Int, fitter.UseImplicitSolver, " \n"},
      ModelFileItem{"Use Experimental Data Flag \n", F::Int, fitter.UseExperimentalData, " \n"},
      ModelFileItem{"Pathway Name \n", F::Line, path.PathwayName},
      ModelFileItem{"Chart file Name\n", F::Line, path.ChartFileName},
      ModelFileSection{WritePathTables, ReadPathTables},
      ModelFileItem{"FamilyOption\n", F::Int, family.Enabled},
      ModelFileItem{"FamilyTimes\n", F::Int, family.Count},
      ModelFileItem{"FamilyStep\n", F::Real, family.Step},
      ModelFileItem{"Title for X Axes\n", F::Line, o.XAxisTitle},
      ModelFileItem{"Title for Y Axes\n", F::Line, o.YAxisTitle},
      ModelFileItem{"Use ODE's Solver Flag for fitting\n", F::Int, fitter.UseOdeSolver, " \n"},
      ModelFileItem{"Use Sensitivity coefficients\n", F::Int, fitter.UseSensitivity, " \n"},
      ModelFileItem{"Type of the bifurcation curve\n", F::Int, s.BifurcationData->IKR, " \n"},
      ModelFileSection{WriteBifurcationParameters, ReadBifurcationParameters},
      ModelFileItem{"Use Linlbf Solver Flag for fitting\n", F::Int, fitter.UseLinlbfSolver, " \n"},
      ModelFileItem{"Redraw Plot Window\n", F::Int, o.RedrawPlotWindow, " \n"},
      ModelFileItem{"Variable for Family\n", F::LineWithBlank, family.VariableName},
      ModelFileItem{"Sign for Family\n", F::LineWithBlank, family.RuleText},
      ModelFileItem{"Initial  for Family\n", F::Real, family.Start, " \n"},
      ModelFileSection{nullptr, ReadOldFileSettings},
      ModelFileItem{"Implicit Algebraic System Dimension\n", F::Int, c.SystemDimension, "\n",
                    implicitDimensionRead},
      ModelFileItem{"Implicit Selected Variable\n", F::Int, c.SelectedIndex},
      ModelFileItem{"Implicit Selected Variable Min \n", F::Real, c.Minimum},
      ModelFileItem{"Implicit Selected Variable Max \n", F::Real, c.Maximum},
      ModelFileItem{"Implicit Steps Number \n", F::Int, c.MaximumSteps},
      ModelFileItem{"Implicit Initial Step \n", F::Fixed, c.InitialStep},
      ModelFileItem{"Implicit Tolerance    \n", F::Real, c.Tolerance},
      ModelFileItem{"Explicit Selected Variable  \n", F::Int, c.ExplicitIndex, "\n", explicitIndexRead},
      ModelFileItem{"Explicit Selected Variable Min \n", F::Real, c.ExplicitMinimum},
      ModelFileItem{"Explicit Selected Variable Max \n", F::Real, c.ExplicitMaximum},
      ModelFileItem{"Explicit Initial Step \n", F::Fixed, c.ExplicitStep},
      ModelFileItem{"Bifurcation Algebraic System Dimension\n", F::Int, b.SystemDimension},
      ModelFileItem{"Bifurcation Selected Variable\n", F::Int, b.SelectedIndex},
      ModelFileItem{"Bifurcation Selected Variable Min \n", F::Real, b.Minimum},
      ModelFileItem{"Bifurcation Selected Variable Max \n", F::Real, b.Maximum},
      ModelFileItem{"Bifurcation Steps Number\n", F::Int, b.StepsNumber},
      ModelFileItem{"Bifurcation Initial Step\n", F::Fixed, b.InitialStep},
      ModelFileItem{"Bifurcation Tolerance\n", F::Real, b.Tolerance},
  });
  // Eight rows for each plot page, pages in index order, so the number of pages and the order of
  // kPlotPagePrefix are both part of the format.
  for (int page = 0; page < kPlotPageCount; ++page) {
    // The prefix is held as a std::string so that `prefix + "..."` concatenates; two char pointers
    // cannot be added.
    const std::string prefix = kPlotPagePrefix[page];
    PlotSet& set = PlotSettings[page];
    add({
        ModelFileItem{prefix + " 1st Variale for plotting  ", F::Line, set.Variable1},
        ModelFileItem{prefix + " 2nd Variable for plotting ", F::Line, set.Variable2},
        ModelFileItem{prefix + " 1st Value Maximum for plotting ", F::Real, set.Maximum1},
        ModelFileItem{prefix + " 1st Value Minimum for plotting ", F::Real, set.Minimum1},
        ModelFileItem{prefix + " 2nd Value Maximum for plotting ", F::Real, set.Maximum2},
        ModelFileItem{prefix + " 2nd Value Minimum for plotting ", F::Real, set.Minimum2},
        ModelFileItem{prefix + " Title for X Axes", F::Line, set.XTitle},
        ModelFileItem{prefix + " Title for Y Axes", F::Line, set.YTitle},
    });
  }
  // The reaction and parameter names stand between the plot pages' rows and their Z axis titles.
  add({
      ModelFileSection{WriteReactionNames, ReadReactionNames},
      ModelFileSection{WriteParameterNames, ReadParameterNames},
  });
  // Each page's Z axis title comes in a separate loop after the name sections, not with that
  // page's other eight rows, and takes its label from "Z axis " followed by the page prefix.
  for (int page = 0; page < kPlotPageCount; ++page)
    add({ModelFileItem{std::string("Z axis ") + kPlotPagePrefix[page], F::Line, PlotSettings[page].ZTitle}});
  // The flux-balance rows sit between the flux table and the objective's weights, and the comments
  // close the layout; the reader continues after them with the "Model data" block in finish().
  add({
      ModelFileSection{WriteSensitivityNames, ReadSensitivityNames},
      ModelFileSection{WriteVarnelNames, ReadVarnelNames},
      ModelFileSection{WriteNetworkBlocks, ReadNetworkBlocks},
      ModelFileSection{WriteReactionLaws, ReadReactionLaws},
      ModelFileSection{WriteSavedTexts, ReadSavedTexts},
      ModelFileSection{WriteFitParameterIDs, ReadFitParameterIDs},
      ModelFileSection{WriteUserLaws, ReadUserLaws},
      ModelFileSection{WriteFbaFluxes, ReadFbaFluxes},
      ModelFileItem{"Use biomass flux\n", F::Int, fba.UseBiomassFlux, " \n"},
      ModelFileItem{"Biomass constraint\n", F::Constraint, fba.Biomass},
      ModelFileItem{"Use maintenance flux\n", F::Int, fba.UseMaintenanceFlux, " \n"},
      ModelFileItem{"Maintenance energy requirements constraint\n", F::Constraint, fba.Maintenance},
      ModelFileItem{"Biomass objective function contribution\n", F::Real, fba.BiomassObjective, " \n"},
      ModelFileItem{"Maintenance energy requirements objective function contribution\n", F::Real,
                    fba.MaintenanceObjective, " \n"},
      ModelFileSection{WriteFbaObjective, ReadFbaObjective},
      ModelFileItem{"Maximize objective function\n", F::Int, fba.Maximize, " \n"},
      ModelFileSection{WriteComments, ReadComments},
  });
  return layout;
}
