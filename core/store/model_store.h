#pragma once
// The model store: the whole open model in fixed-capacity blocks, made once per open model by
// AllocateModelStore and released by FreeModelStore. Every subsystem reads and writes the blocks in
// place through Store(); nobody keeps a private copy of the network, the texts or the settings.
//
// Tables are 1-based: entry 0 is not used, entries 1..552 are. Matrices are 1-based in both indexes
// and made with the dimension preferences (MaxNetworkDim, MaxSolverDim) remembered at allocation.
// Every copy into a name field truncates (CopyToField); nothing writes past a block.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>

#include "core/util/memory_blocks.h"

// ---- Capacities (one place for each; the model file reader and writer use these too) ----------
inline constexpr int kTableSize = 553;         // per-reaction / per-compound tables, entry 0 unused
inline constexpr int kMaxDimension = 552;      // largest usable index of a table
inline constexpr int kMinDimension = 6;        // smallest dimension preference
inline constexpr int kDefaultDimension = 500;  // default of the dimension preferences
inline constexpr int kNameSize = 260;          // name or text field, terminating zero included
inline constexpr int kShortNameSize = 40;      // parameter names, regulator variable names, ...
inline constexpr int kTextSlotSize = 548000;   // one model text, terminating zero included
inline constexpr int kTextSlotCount = 42;
inline constexpr int kModelContextCount = 8;       // ModelContext 0..7
inline constexpr int kConstantsPerReaction = 53;   // elementary and kinetic constants, numbered 1..53
inline constexpr int kUserLawRecords = 10;         // parameters, fits and regulators of a user rate law
inline constexpr int kUserLawParameters = 9;       // parameters 1..9 are used
inline constexpr int kUserLawRegulators = 9;       // regulators 0..9 are used (count 9, read count + 1)
inline constexpr int kUserLawFits = 9;             // fits 1..9 may be read; fit 1 is written
inline constexpr int kUserLawSlots = 4;            // laws per process a file may name; only slot 1 is kept
inline constexpr int kExpDataFileSize = 100;       // exp data file text of one (fit, parameter) entry
inline constexpr int kFitParameterCapacity = 152;  // entries 1..152 of the fit-parameter lists
inline constexpr int kFileOutputVariables = 12;

using Name = char[kNameSize];
using ShortName = char[kShortNameSize];

// ---- Model texts ---------------------------------------------------------------------------------
// Slots: 0-9 right-hand sides of ModelContext k, 10-19 initial values, 20-29 comments, 30-39 pools,
// 40 the message log, 41 the fit conditions. Each slot holds one zero-terminated text.
constexpr int RhsSlot(int context) {
  return context;
}
constexpr int IniSlot(int context) {
  return 10 + context;
}
constexpr int CommentsSlot(int context) {
  return 20 + context;
}
constexpr int PoolsSlot(int context) {
  return 30 + context;
}
inline constexpr int kMessageLogSlot = 40;
inline constexpr int kFitConditionsSlot = 41;

struct ModelTextsBlock {
  char slot[kTextSlotCount][kTextSlotSize];
};

// The ModelContext in force (0..7; 0 total cellular, 1 metabolic, 2 genetic, 3 protein, 4..7 the
// same as flux models). The model file reader sets it to 1.
extern int ModelContext;

// ---- Network blocks ------------------------------------------------------------------------------
// The user rate law of one process. Only slot 1 of the five per process is in use, so the store
// keeps that one; each (fit, parameter) exp data file entry has a text of its own.
struct UserLaw {
  int16_t ParameterID[kUserLawRecords];                    // entries 1..9
  ShortName ParameterName[kUserLawRecords];                // entries 1..9
  float ParameterValue[kUserLawRecords][kUserLawRecords];  // [fit][parameter], fit 1 used
  float QualityOfFit[kUserLawRecords][kUserLawRecords];
  char ExpDataFile[kUserLawRecords][kUserLawRecords][kExpDataFileSize];
  int32_t RegulatorID[kUserLawRecords];  // entries 0..9
  int16_t RegulatorType[kUserLawRecords];
  Name RegulatorName[kUserLawRecords];
  ShortName RegulatorVariableName[kUserLawRecords];
  int32_t RegulatorStoichiometry[kUserLawRecords];
  float RegulatorConcentration[kUserLawRecords];
  Name Formula;
};

// PATH: the metabolic network. N1 reactions, N2 compounds.
struct PathBlock {
  int32_t N1;
  int32_t N2;
  double ECCodeIndex[kTableSize];            // per reaction
  double CompoundIndex[kTableSize];          // per compound
  double EnzymeLocation[kTableSize];         // per reaction
  double CompoundLocation[kTableSize];       // per compound
  double EnzymeConcentration[kTableSize];    // per reaction
  double CompoundConcentration[kTableSize];  // per compound
  int32_t MechanismIndex[kTableSize];        // per reaction: RateLawCatalogue entry
  Name PathwayName;
  Name ChartFileName;
  float ElementaryConstants[kTableSize][kConstantsPerReaction + 1];  // [reaction][1..53]
  float KineticConstants[kTableSize][kConstantsPerReaction + 1];
  double XConcentration[kTableSize];       // per compound
  int32_t OrganismIndex[kTableSize];       // per reaction
  Name TigrSequenceIDs[kTableSize];        // per reaction
  Name EColiIDs[kTableSize];               // per reaction
  Name CompoundVariableNames[kTableSize];  // per compound (ConvertCompoundNamesToVariables)
  UserLaw UserLaws[kTableSize];            // per reaction, slot 1
  int32_t UseUserLaw[kTableSize];          // per reaction
  Name CompoundNames[kTableSize];
  Name ShortCompoundNames[kTableSize];  // MakeShortCompoundNames
  Name VarnelCompoundNames[kTableSize];
  Name VarnelReactionNames[kTableSize];
  Name VarnelLocations[kTableSize];
  Name ReactionNames[kTableSize];
  int32_t SimilarityCommentIDs[kTableSize];  // per reaction
  int32_t MechanismRateLaw[kTableSize];      // per reaction: by kinetic or by elementary constants
  int32_t MechanismRateFast[kTableSize];     // per reaction: fast-reaction flag
  int32_t ReverseReactionID[kTableSize];     // per reaction
  int32_t ExternalFluxID[kTableSize];        // per reaction
  int32_t Type[kTableSize];                  // per compound
  int32_t EIndexMetabolic[kTableSize];       // per compound
  int32_t PIndexMetabolic[kTableSize];       // per reaction
  Name GoEvidence[kTableSize];               // per reaction; not in the model file
};

// TCN: the total cellular network. N1 processes, N2 entities.
struct TcnBlock {
  int32_t N1;
  int32_t N2;
  int32_t LinkToMetabolic[kTableSize];  // per entity: index in PATH
  int32_t LinkToGenetic[kTableSize];    // per entity: index in PON
  int32_t LinkToProtein[kTableSize];    // per entity: index in PIN
  Name EntityNames[kTableSize];
  Name ProcessNames[kTableSize];
  signed char** StructureMatrix;    // MaxNetworkDim square, 1-based
  int32_t EIndexTotal[kTableSize];  // per entity
  int32_t PIndexTotal[kTableSize];  // per process
  UserLaw UserLaws[kTableSize];
  int32_t UseUserLaw[kTableSize];
};

// MRN (metabolic regulation: reactions and compounds), PGN (genetic network: interactions and gene
// products), RIN (interaction regulation: processes and gene products).
struct NameBlock {
  int32_t N1;
  int32_t N2;
  Name ProcessNames[kTableSize];  // per process 1..N1
  Name EntityNames[kTableSize];   // per entity 1..N2
};

// PON (operons and genes) and PIN (interaction processes and gene products).
struct GeneNetworkBlock {
  int32_t N1;
  int32_t N2;
  Name ProcessNames[kTableSize];
  Name EntityNames[kTableSize];
  signed char** StructureMatrix;  // operon structure / interaction network, MaxNetworkDim square
  int32_t Type[kTableSize];       // per entity
  int32_t EIndex[kTableSize];     // per entity: index in the total network
  int32_t PIndex[kTableSize];     // per process: index in the total network
  UserLaw UserLaws[kTableSize];
  int32_t UseUserLaw[kTableSize];
};

// The network matrices, all [reaction][compound], 1-based, MaxNetworkDim square.
struct NetworkMatricesBlock {
  signed char** ClelandIndexes;  // 1 A, 2 B, 3 C, -1 P, -2 Q, 0 none
  float** DesignerMatrix1;
  short** Stoichiometric;
  float** DesignerMatrix2;
  float** DesignerMatrix3;
};

// ---- Flux-balance data ---------------------------------------------------------------------------
struct FluxConstraint {
  int32_t UseEqual;
  double Equal;
  int32_t UseLower;
  double Lower;
  int32_t UseUpper;
  double Upper;
};

struct FbaCompoundRecord {
  int32_t External;
  int32_t ExchangeDirection;  // 1 outgoing, -1 incoming, 0 free
  FluxConstraint Exchange;
  double BiomassComposition;
  double MaintenanceComposition;
};

struct FbaDataBlock {
  FluxConstraint Internal[kTableSize];     // per reaction
  FbaCompoundRecord Compound[kTableSize];  // per compound
  int32_t UseBiomassFlux;
  FluxConstraint Biomass;
  int32_t UseMaintenanceFlux;
  FluxConstraint Maintenance;
  double InternalObjective[kTableSize];  // per reaction
  double ExchangeObjective[kTableSize];  // per compound
  double BiomassObjective;
  double MaintenanceObjective;
  int32_t Maximize;  // 1 maximise, 0 minimise
};

// ---- Experimental data ---------------------------------------------------------------------------
inline constexpr int kExperimentCapacity = 52;
inline constexpr int kPointsPerExperiment = 300;
inline constexpr int kNamedValues = 52;
inline constexpr int kPointTableSize = kExperimentCapacity * kPointsPerExperiment + 1;

// Points of experiment n (1..52), point p (1..300) are at PointIndex(n, p).
constexpr int PointIndex(int experiment, int point) {
  return (experiment - 1) * kPointsPerExperiment + point;
}

struct ExperimentalDataBlock {
  int32_t ExperimentCount;
  int32_t PointCount[kExperimentCapacity + 1];
  int32_t UseFlag[kExperimentCapacity + 1];
  int32_t Type[kExperimentCapacity + 1];  // 0 algebraic, 1 time course, 2 steady state
  ShortName VariableName[kExperimentCapacity + 1];
  int32_t VariableIndex[kExperimentCapacity + 1];
  ShortName Title[kExperimentCapacity + 1];
  double Values[kExperimentCapacity + 1][kNamedValues + 1];
  ShortName ValueNames[kExperimentCapacity + 1][kNamedValues + 1];
  double X[kPointTableSize];
  double Y[kPointTableSize];
  double Weight[kPointTableSize];
  double Deviation[kPointTableSize];
};

// ---- Other blocks --------------------------------------------------------------------------------
struct BifurcationDataBlock {
  int32_t IKR;                           // curve code
  int32_t ActiveParameters[kTableSize];  // entries 1..2 saved
  double ParameterMinimum[kTableSize];
  double ParameterMaximum[kTableSize];
  double ParameterInitialStep[kTableSize];
};

// Work vectors and matrices of the implicit and explicit solvers and the bifurcation package.
struct SolverVectorsBlock {
  double** A;  // MaxSolverDim square, 1-based
  double** B;
  double X[kTableSize];
  double X0[kTableSize];
  double Y[kTableSize];
  double T[kTableSize];
  double F[kTableSize];
};

struct DesignerValuesBlock {
  double Values[kTableSize];
};

// The model designers' tables; the first four are carried by the model file.
struct DesignerTablesBlock {
  double DesignerRateConstants[kTableSize + 2];      // "Elementary Constants", entries 1..N1 + 2
  double DesignerInitialConcentrations[kTableSize];  // "Initial Concentrations", per compound
  double InitialStiffness[kTableSize];               // "Initial Stiffness", per compound
  double CompoundRateClass[kTableSize];              // "Initial Family Steps", per compound
  double Spare1[kTableSize];
  double Spare2[kTableSize];
  int32_t IntTable[kTableSize];
};

// ---- The store -----------------------------------------------------------------------------------
// Blocks other subsystems define (ParserCode, SensitivityStore, RateLawCatalogue, FbaNames, the
// bifurcation work data) join the store's lifetime through an extension: allocate is called by
// AllocateModelStore after the store's own blocks (false ends it with 0), release by FreeModelStore
// and must be safe when nothing is allocated.
class ModelStoreExtension {
 public:
  virtual ~ModelStoreExtension() = default;
  virtual bool allocate() = 0;
  virtual void release() = 0;
};
// Registers an extension (not owned) for every later allocation; registering twice is harmless.
void AddModelStoreExtension(ModelStoreExtension* extension);
void RemoveModelStoreExtension(ModelStoreExtension* extension);

// Blocks are mappings of their own (TryMapBlock, so a test can make any of them fail); this
// releases them.
template <typename T>
struct BlockFree {
  void operator()(T* block) const noexcept { FreeMappedBlock(block, sizeof(T)); }
};
template <typename T>
using StoreBlock = std::unique_ptr<T, BlockFree<T>>;

struct ModelStore {
  StoreBlock<TcnBlock> TCN;
  StoreBlock<NameBlock> MRN;
  StoreBlock<GeneNetworkBlock> PON;
  StoreBlock<NameBlock> PGN;
  StoreBlock<GeneNetworkBlock> PIN;
  StoreBlock<NameBlock> RIN;
  StoreBlock<NetworkMatricesBlock> NetworkMatrices;
  StoreBlock<BifurcationDataBlock> BifurcationData;
  StoreBlock<SolverVectorsBlock> SolverVectors;
  StoreBlock<DesignerValuesBlock> DesignerValues;
  StoreBlock<DesignerTablesBlock> DesignerTables;
  StoreBlock<PathBlock> PATH;
  StoreBlock<ModelTextsBlock> ModelTexts;
  StoreBlock<ExperimentalDataBlock> ExperimentalData;
  StoreBlock<FbaDataBlock> FbaData;

  // Dimensions the matrices were made with; the frees use these, never the current preferences.
  int networkDim = 0;
  int solverDim = 0;

  ModelStore() = default;
  ModelStore(const ModelStore&) = delete;
  ModelStore& operator=(const ModelStore&) = delete;
  // Releases the matrices with the blocks that hold them (at the program's end).
  ~ModelStore();

  // True while every block exists (a model is open).
  bool allocated() const { return ModelTexts && PATH && FbaData; }
  // The text of a slot (0..41); the store must be allocated.
  char* text(int slot) { return ModelTexts->slot[slot]; }
};

// The single store of the program.
ModelStore& Store();

// ---- Preferences the store reads (the main window keeps them, between 6 and 552) -------------------
struct StorePreferences {
  int MaxNetworkDim = kDefaultDimension;
  int MaxSolverDim = kDefaultDimension;
  int MaxEnzymeDim = kDefaultDimension;
  int TotalZeroInitializing = 0;  // every block is zero-filled either way; on adds a full clearing pass
  int PreallocateEnzymeStore = 0;
};
extern StorePreferences StoreOptions;

// ---- Lifetime --------------------------------------------------------------------------------------
// Has the model-level data created (ModelData().createModelData()), makes every block, resets the
// flux-balance data for 1..MaxNetworkDim, then the matrices. 1 on success; 0 at the first block that
// cannot be made, after releasing what was made (the program is left without a model).
int AllocateModelStore();
// What FreeModelStore does with the blocks: keeps them for the next model (cleared in the
// background, so the next open does not pay for it), or releases them at once where no model
// follows, as at the program's end, which then neither starts the clearing thread nor waits for it.
enum class StoreBlocks { KeepForNextModel, Release };
// Has the model-level data deleted, releases a preallocated EnzymeStore, the matrices and every
// block. Safe before any allocation and twice in a row.
void FreeModelStore(StoreBlocks blocks = StoreBlocks::KeepForNextModel);
int AllocateStoreMatrices();
void FreeStoreMatrices();

// ---- Enzyme database ----------------------------------------------------------------------------
// Its layout belongs to the network tools; they install the functions that make and free it.
struct EnzymeStoreHooks {
  void* (*create)() = nullptr;  // a zero-filled database block, nullptr when memory runs out
  void (*destroy)(void*) = nullptr;
};
void SetEnzymeStoreHooks(const EnzymeStoreHooks& hooks);

extern void* EnzymeStore;           // the database block, or nullptr
extern signed char** EnzymeMatrix;  // MaxEnzymeDim square, 1-based, or nullptr
extern int EnzymeStoreState;        // 0 none, 1 made by AllocateEnzymeStore, 2 by AllocateModelStore
extern int EnzymeMatrixDim;         // dimension EnzymeMatrix was made with

int AllocateEnzymeStore();
void FreeEnzymeStore();

// ---- Field copies ----------------------------------------------------------------------------------
// Copies text into a field of capacity bytes, cut to capacity - 1 bytes (never inside a UTF-8
// sequence) and terminated. Returns true when the whole text fitted.
bool CopyToField(char* field, std::size_t capacity, const char* text);
template <std::size_t N>
bool CopyToField(char (&field)[N], const char* text) {
  return CopyToField(field, N, text);
}
// The length a text of the given length is cut to for capacity bytes (UTF-8 kept whole).
std::size_t FieldCutLength(const char* text, std::size_t length, std::size_t capacity);
