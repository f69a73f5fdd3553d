#pragma once
// The model's variables: one symbol table of named doubles that the compiled programs reference
// directly, the reference tables of the variable families, and the routines that move values
// between the solvers' vectors and the symbols.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/lang/model_tokens.h"
#include "core/store/model_store.h"

// Table entries of the variable families (0..552): the store's table capacity.
constexpr int kModelTableSize = kTableSize;
constexpr int kModelTableLast = kMaxDimension;
// nleq[1..10] and nlineq[1..10].
constexpr int kConstraintNames = 10;
// Parameter name tables 0..152.
constexpr int kParameterNameLast = kFitParameterCapacity;

// The pass selectors are internal to the language (model_language_internal.h); ModelEvaluator sets
// them. ModelContext (0..7; 4..7 are the flux models) is the store's.

using ModelFunction1 = double (*)(double);
using ModelFunction4 = double (*)(double, double, double, double);

// A built-in function: its one- and four-argument routines.
struct ModelBuiltIn {
  const char* name;
  ModelFunction1 function1;
  ModelFunction4 function4;
};

// The value lives in the table's value blocks, apart from the symbol: the members of a variable
// family sit side by side, so the values a program touches share few cache lines and the copies
// between the solvers' vectors and a family are block moves.
struct ModelSymbol {
  double* slot = nullptr;
  ModelSymbol* twin = nullptr;  // written with this symbol when linked
  int kind = model_token::VAR;  // VAR or FNCT
  int linked = 0;
  std::string_view name;
  // A built-in's routines live beside the value, so writing a function's name never breaks it.
  const ModelBuiltIn* function = nullptr;

  double& Value() const { return *slot; }
};

// Newest symbol of a name wins. Symbols never move while the table lives, so programs and the
// reference tables hold plain pointers; Generation() changes whenever the table is emptied.
class ModelSymbolTableType {
 public:
  ModelSymbol* Find(std::string_view name) const;
  // value: a slot from AllocateValues, or nullptr for a slot of its own.
  ModelSymbol* AddVariable(std::string_view name, double* value = nullptr);
  // n zeroed values side by side, valid until the table is emptied.
  double* AllocateValues(std::size_t n);
  ModelSymbol* AddFunction(const ModelBuiltIn& builtIn);
  // Room for that many symbols' names without growing the name index.
  void Reserve(std::size_t symbols);
  void Clear();
  std::uint64_t Generation() const { return generation_; }
  std::size_t Size() const { return symbols_.size(); }
  // Calls f for every symbol, newest first (the table's list order).
  template <class F>
  void ForEachNewestFirst(F&& f) const {
    for (auto it = symbols_.rbegin(); it != symbols_.rend(); ++it) f(*it);
  }

 private:
  struct FreeValues {
    void operator()(double* values) const noexcept { std::free(values); }
  };
  std::string_view KeepName(std::string_view name);
  std::deque<ModelSymbol> symbols_;
  std::vector<std::unique_ptr<double[], FreeValues>> valueBlocks_;
  double* nextValue_ = nullptr;
  std::size_t valuesLeft_ = 0;
  std::vector<std::unique_ptr<char[]>> nameBlocks_;
  char* nextChar_ = nullptr;
  std::size_t charsLeft_ = 0;
  // The slot of name in index_: its newest symbol, or the free slot where it would go.
  std::size_t slotOf(std::string_view name) const;
  // Makes index_ large enough for that many names.
  void growIndex(std::size_t symbols);
  std::vector<ModelSymbol*> index_;
  std::size_t indexed_ = 0;
  std::uint64_t generation_ = 1;
};

ModelSymbolTableType& ModelSymbolTable();

// Every write of variable values (copies, SetVariable, links, program runs) counts, so a caller can
// tell whether anything changed the variables since it last looked.
void NoteModelValueWrite();
std::uint64_t ModelValueWrites();
// Counts changes of twins, so programs that settled their stores against the links can tell.
std::uint64_t ModelTwinChanges();
// The built-ins keep nothing between calls: a call's result depends on its arguments alone.
bool IsStatelessBuiltIn(const ModelBuiltIn* function);

// Direct references, filled by RegisterModelVariables and valid until the table is emptied.
// Values are written through the copy routines below or SetVariable, which keep compound
// variables and their X entries in step; the references are for reading.
struct ModelReferenceTables {
  ModelSymbol* X[kModelTableSize] = {};
  ModelSymbol* F[kModelTableSize] = {};
  ModelSymbol* V[kModelTableSize] = {};
  ModelSymbol* J[kModelTableSize] = {};
  ModelSymbol* RX[kModelTableSize][2] = {};
  ModelSymbol* RJ[kModelTableSize][2] = {};
  ModelSymbol* CX[kModelTableSize][2] = {};
  ModelSymbol* CJ[kModelTableSize][2] = {};
  ModelSymbol* compound[kModelTableSize] = {};  // 1..N2
  ModelSymbol* nleq[kConstraintNames + 1] = {};
  ModelSymbol* nlineq[kConstraintNames + 1] = {};
  char nleqNames[kConstraintNames + 1][kShortNameSize] = {};
  char nlineqNames[kConstraintNames + 1][kShortNameSize] = {};
  // The families' values, X[i] at xValues[i] and so on (nullptr before registration).
  double* xValues = nullptr;
  double* fValues = nullptr;
  double* vValues = nullptr;
  int compoundCount = 0;  // N2 at registration
  bool controlCoefficients = false;
};
const ModelReferenceTables& ModelReferences();

// Value tables of the control-coefficient hook, published into the symbols by SetRjValues & co.
struct SensitivityValueTables {
  double RJ[kModelTableSize][2] = {};
  double RX[kModelTableSize][2] = {};
  double CJ[kModelTableSize][2] = {};
  double CX[kModelTableSize][2] = {};
};
SensitivityValueTables& SensitivityValues();

// Empties the table and enters the built-ins and the variable families, all variables at 0.
// The values argument is not read (kept for the callers' sequence).
void RegisterModelVariables(const double* values = nullptr);
// 0 when no symbol has the name.
double GetVariable(std::string_view name);
// Sets the newest symbol of the name (created when missing) and its twin; returns 1.
int SetVariable(std::string_view name, double value);
// RHS pass: each compound variable takes the value of its X entry and the two become twins.
void LinkCompoundVariables();
// IV pass: each compound variable and its X entry become twins, values untouched.
void LinkCompoundTwins();

// Value copies between 0-based arrays and the families (X means V in the flux contexts 4..7).
void GetFValues(double* f);                  // 1..N2
void GetXValues(double* x);                  // 0..N2
void GetXValues(double* x, int last);        // 0..last
void GetFValues(double* f, int last);        // 0..last
void GetAllFValues(double* f);               // 0..552
int GetAllXValues(double* x);                // 0..552, returns 552
void SetXValues(const double* x);            // 0..N2
void SetXValues(const double* x, int last);  // 0..last
void SetX550(const double* x);               // entry 550 of the X table
void SetVValues(const double* v);            // 0..552
void GetVValues(double* v);                  // 0..N1
int GetJAndVValues(double* j, double* v);    // 0..n, returns n + 1
void SetRjValues();
void SetRxValues();
void SetCjValues();
void SetCxValues();
void EmptySensitivityStep();
// Parameters by name (through SetVariable / GetVariable).
void SetFitParameters(const double* values);          // 1..active count
void SetFitParametersFromZero(const double* values);  // 0..active count + 1
void GetFitParameterValues(double* values);           // 0..152
void CopyFitParameterValues(double* values);          // 0..152
void SetSensitivityParameters(const double* values);  // 0..152
void SetBifurcationParameters(const double* values);  // 1..2
void GetBifurcationParameters(double* values);        // 1..2
void GetNonlinearConstraints(double* inequalities, double* equalities);
