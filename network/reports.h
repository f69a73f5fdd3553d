#pragma once
// Compound and reaction reports of the open model's network: compounds with their client
// identifiers, compounds without a thesaurus identifier, reactions with their equations. Each
// goes to its own text file and/or the message log through the report printer.

#include <functional>
#include <string>

#include "network/graph_analysis.h"

struct CompoundReactionReportOptions {
  int Compounds = 1;
  int OnlyNames = 0;
  int CompoundsDetailed = 0;  // compounds and MT-missing reports list each compound's reactions
  int MissingId = 0;
  int Reactions = 0;
  int ReactionsDetailed = 1;  // reaction lines are followed by the equation
  int OldStyle = 0;
  int EnzymeName = 1;
  int Enzymes = 0;  // a report kind that writes nothing
  int PlainFile = 1;
  int HtmlFile = 0;
  int Window = 1;
  std::string CompoundsFile, MissingIdFile, ReactionsFile, EnzymesFile;
};
extern CompoundReactionReportOptions ReportOptions;

// Set while reports run; cleared by Stop. Every loop tests it once per entry.
extern int ReportRunning;
// Progress display of the reports window (same contract as the graph analysis).
extern std::function<void(const GraphProgressStep&)> ReportProgressHook;

// "comp.", "MTmiss.", "react.", "enz." + the model file's name without folder, ".vmr" -> ".out".
void ReportFileNames(const std::string& modelFile, const std::string& folder,
                     CompoundReactionReportOptions& options);

void CompoundsReport();
void MissingIdReport();
void ReactionsReport();
void EnzymesReport();
// The REPORT command's run: each chosen report while ReportRunning stays set, in the order
// compounds, MT missing, reactions, enzymes (the caller sets the flag and clears the log).
void RunChosenReports();

void PrintReactionLine(int reaction, int oldStyle, int detailed);
void PrintReactionEquation(int reaction, int oldStyle);
void PrintCompoundReactions(int compound);
