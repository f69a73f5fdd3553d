#pragma once
// Editing tools over the reaction network of the open model (PATH and the network matrices):
// swapping, clearing and deleting reactions and compounds, the compressors that merge duplicate
// compounds and reactions, and the client-ID markers. Every change is made in place and reported
// as a line of the message log; the caller refreshes the window afterwards.

struct IndexPair {
  int first = 0;
  int second = 0;
};

// The two reactions SwapReactions exchanges, and the two compounds SwapCompounds exchanges.
extern IndexPair ReactionSwapPair;
extern IndexPair CompoundSwapPair;
// Entries up to these numbers are not examined by the compressors (0: all).
extern int CompressFromCompound;
extern int CompressFromReaction;

// The preferences the tools read (the main window's preferences set them).
struct NetworkToolPreferences {
  int KeepOrderWhenDeleting = 0;        // "KeepOrderWhenDeleting"
  int OldStyleCompoundCompression = 0;  // "Use old style Compound Compression"
  int PileUpVarnelNames = 0;            // "Pile up ReactionVarnelNames when compressing"
  int PileUpReactionNames = 0;          // "Pile Up Reaction Names"
  int DebugOutputLigand = 0;            // "Debug Output LIGAND"
};
extern NetworkToolPreferences NetworkToolOptions;

// Each returns 0; a pair or index outside 1..the store's capacity changes nothing.
int ClearReactionRow(int reaction);
int ClearCompound(int compound);
int SwapReactions();
int SwapCompounds();
// Exchanges the fields a flux model's reaction carries (name, identifiers, stoichiometric and
// Cleland rows, enzyme data, mechanism, flux-balance records) of ReactionSwapPair.
int SwapFluxReactions();
int DeleteReaction(int reaction);

int RemoveZeroRowReactions();
int RemoveZeroColumnCompounds();
int RemoveZeroColumnCompoundsByID();

int CompoundKRXCompressor();
int CompoundCompressor();
int ReactionCompressor();
int CompressReactions();
int MergeSameNameReactions();
// Returns 0 when done, 1 when a refused pile-up ended it.
int DeleteDuplicateReactions();
int SecureCompounds();
int UnsecureCompounds();

// The enzyme database's compressor: merges its compounds of equal name (from CompressFromCompound
// on, over its reactions from CompressFromReaction on) and compacts the compound table. Returns 0.
int CompoundCompressorLIGAND();
// Exchanges the two enzyme-database compounds of CompoundSwapPair (names and matrix columns).
int SwapEnzymeDBCompounds();
// Closes the enzyme flat file the enzyme database reader opened.
void CloseEnzymeDBFile();
