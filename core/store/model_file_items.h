#pragma once
// The model file's layout: every item in file order, once. A labelled value (the header's and the
// settings' items) is a row that names its label, how its value is written and the field it lives
// in; the writer and the reader both run over the same rows. The irregular parts (tables, names,
// texts, network blocks, rate laws, flux-balance data) are sections, each a Write/Read pair side by
// side in a section_<name>.cpp file; a file holds the sections of one record or block.

#include <cstddef>
#include <string>
#include <variant>
#include <vector>

#include "core/store/model_file_io.h"

// How a labelled value is written after its '#' and parsed back.
enum class ItemFormat {
  Int,            // "%d"
  Real,           // "%e"
  Fixed,          // "%f"
  Line,           // the rest of the line, cut to the field
  LineWithBlank,  // the rest of the line, written with one blank after it that the reader drops
  Constraint,     // a flux constraint: "%d %e  %d %e  %d %e"
};

// The field a row's value lives in: an int, a double, a character field with its capacity or a flux
// constraint.
struct ItemField {
  ItemField(int& value) : integer(&value) {}
  ItemField(double& value) : real(&value) {}
  template <std::size_t N>
  ItemField(char (&value)[N]) : text(value), capacity(N) {}
  ItemField(FluxConstraint& value) : constraint(&value) {}

  int* integer = nullptr;
  double* real = nullptr;
  char* text = nullptr;
  std::size_t capacity = 0;
  FluxConstraint* constraint = nullptr;
};

// A labelled value: label, '#', the value, then `after`.
struct ModelFileItem {
  std::string label;  // everything written before the value's '#'
  ItemFormat format;
  ItemField field;
  const char* after = "\n";
  // Settings that follow from the value, set once it has been read (read: whether it was).
  void (*afterRead)(bool read) = nullptr;
};

// What the reader does after a section.
enum class ReadStep {
  Continue,
  Stop,    // a file of this version holds no more of the layout
  Refuse,  // the header was refused: the file is not read
};

// An irregular part of the file. A section without a writer is a step of the reader alone (what an
// old version lacks is derived there).
struct ModelFileSection {
  void (*write)(ModelWriter& w);
  ReadStep (*read)(ModelReader& r);
};

using ModelFileEntry = std::variant<ModelFileItem, ModelFileSection>;

// The layout for the open store (some fields live in the store's blocks), from the title line to
// the last comment; the "Model data" block and the tail follow it. The writer writes every entry;
// the reader reads them in turn until a section stops or refuses the file.
std::vector<ModelFileEntry> ModelFileLayout();

// One labelled value written, or read into its field; false when the read found no value.
void WriteItem(ModelWriter& w, const ModelFileItem& item);
bool ReadItem(ModelReader& r, const ModelFileItem& item);

// ---- Sections, in file order --------------------------------------------------------------------
// section_head.cpp: the title, the version mark and the dimensions; the reader refuses dimensions
// beyond the preferences.
void WriteHead(ModelWriter& w);
ReadStep ReadHead(ModelReader& r);
// section_designer_tables.cpp: the stoichiometric matrix and the designer's tables.
void WriteDesignerTables(ModelWriter& w);
ReadStep ReadDesignerTables(ModelReader& r);
// section_fit_parameters.cpp: the fit-parameter count (bounded by the table), the lists and the
// network IDs.
void WriteFitParameterCount(ModelWriter& w);
ReadStep ReadFitParameterCount(ModelReader& r);
void WriteFitParameterLists(ModelWriter& w);
ReadStep ReadFitParameterLists(ModelReader& r);
void WriteFitParameterIDs(ModelWriter& w);
ReadStep ReadFitParameterIDs(ModelReader& r);
// section_file_output.cpp: the variables of the file output, one word each.
void WriteFileOutputVariables(ModelWriter& w);
ReadStep ReadFileOutputVariables(ModelReader& r);
// section_texts.cpp: the texts of ModelContext 1, the saved texts with the pool flags, and the
// comments of every ModelContext.
void WriteFirstTexts(ModelWriter& w);
ReadStep ReadFirstTexts(ModelReader& r);
void WriteSavedTexts(ModelWriter& w);
ReadStep ReadSavedTexts(ModelReader& r);
void WriteComments(ModelWriter& w);
ReadStep ReadComments(ModelReader& r);
// section_path_tables.cpp: the PATH block's tables, its names and mechanism flags (files before
// version 5 end after them), its Varnel names and its reaction laws.
void WritePathTables(ModelWriter& w);
ReadStep ReadPathTables(ModelReader& r);
void WriteReactionNames(ModelWriter& w);
ReadStep ReadReactionNames(ModelReader& r);
void WriteVarnelNames(ModelWriter& w);
ReadStep ReadVarnelNames(ModelReader& r);
void WriteReactionLaws(ModelWriter& w);
ReadStep ReadReactionLaws(ModelReader& r);
// section_bifurcation.cpp: the active bifurcation parameters' indices and ranges.
void WriteBifurcationParameters(ModelWriter& w);
ReadStep ReadBifurcationParameters(ModelReader& r);
// section_old_settings.cpp: files without the version mark's '*' end before the continuation
// settings; those and the plot settings follow from the header.
ReadStep ReadOldFileSettings(ModelReader& r);
// section_parameter_names.cpp: the names of the fitting, bifurcation, implicit and explicit
// parameters, and of the sensitivity parameters.
void WriteParameterNames(ModelWriter& w);
ReadStep ReadParameterNames(ModelReader& r);
void WriteSensitivityNames(ModelWriter& w);
ReadStep ReadSensitivityNames(ModelReader& r);
// section_networks.cpp: the network blocks (MRN, PON, PGN, PIN, RIN, TCN) and their index lists.
void WriteNetworkBlocks(ModelWriter& w);
ReadStep ReadNetworkBlocks(ModelReader& r);
// section_user_laws.cpp: the user rate laws of PATH, TCN, PON and PIN.
void WriteUserLaws(ModelWriter& w);
ReadStep ReadUserLaws(ModelReader& r);
// section_fba.cpp: the flux-balance data's tables of fluxes and of the objective's weights.
void WriteFbaFluxes(ModelWriter& w);
ReadStep ReadFbaFluxes(ModelReader& r);
void WriteFbaObjective(ModelWriter& w);
ReadStep ReadFbaObjective(ModelReader& r);
