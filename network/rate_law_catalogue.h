#pragma once
// The catalogue of standard enzyme rate laws: per mechanism number its display name, template
// model file, rate-law texts (in elementary constants, in kinetic constants, and the kinetic
// constants in terms of elementary ones), constant counts and names and parameter comments.
// Texts use generic names: "A", "B", "C" substrate side, "P", "Q", "R" products, "M" a modifier,
// "Et" the total enzyme, "K1".."K6" elementary constants, "VE" and "VK" the rate.
//
// The record lives with the model store (made and released with the other model blocks).

inline constexpr int kCatalogueEntries = 128;
inline constexpr int kCatalogueFilled = 31;  // entries 0..30 are written by the fill
inline constexpr int kLawTextSize = 4096;
inline constexpr int kConstantNameRows = 65;  // rows 1..64 used
inline constexpr int kConstantNameSize = 10;

struct RateLawCatalogueRecord {
  char LawName[kCatalogueEntries][260];
  char KineticRateLaw[kCatalogueEntries][kLawTextSize];
  char ElementaryRateLaw[kCatalogueEntries][kLawTextSize];
  char KineticViaElementary[kCatalogueEntries][kLawTextSize];
  char TemplateFile[kCatalogueEntries][260];
  double ElementaryConstantCount[kCatalogueEntries];
  double KineticConstantCount[kCatalogueEntries];
  double SubstrateCount[kCatalogueEntries];
  double ProductCount[kCatalogueEntries];
  char ParameterComments[kCatalogueEntries][kLawTextSize];
  char KineticConstantNames[kConstantNameRows][kCatalogueEntries][kConstantNameSize];
};

// The catalogue of the open model; nullptr while no model is open.
RateLawCatalogueRecord* RateLawCatalogue();

// The mechanism the mechanism viewer shows (0..79); 0 at program start, never reset by an open.
extern int CurrentMechanism;

// Writes the fixed content of entries 0..30; returns 0. Leaves every other entry and slot alone.
// Does not touch the model's output file name: a generated model keeps the user's output file.
int FillRateLawCatalogue();

// The catalogue's counts of an entry as whole numbers; 0 for a mechanism outside 0..127 or
// without a catalogue entry.
int CatalogueElementaryCount(int mechanism);
int CatalogueKineticCount(int mechanism);

// Registers the catalogue with the model store's lifetime (idempotent).
void RegisterRateLawCatalogue();
