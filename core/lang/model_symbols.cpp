#include "core/lang/model_symbols.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "core/lang/model_source.h"

int ParsePass = 0;
int RecompileFlag = 0;

namespace {

ModelReferenceTables references;
// The newest symbol of each named compound with its X entry, resolved once after registration so
// the RHS link touches no names while a solver runs.
struct CompoundLink {
  ModelSymbol* named;
  ModelSymbol* x;
};
std::vector<CompoundLink> compoundLinks;
std::uint64_t compoundLinksGeneration = 0;
int compoundLinksCount = 0;
// Once every pair is linked (and no name serves two compounds) a link only copies the X values.
bool compoundLinksEstablished = false;
bool compoundLinksShared = false;
// True while every linked compound variable holds its X value: stores write both twins, so only
// the direct value copies (SetXValues, SetX550) and a new link set can break it.
bool compoundValuesInSync = false;
std::uint64_t valueWrites = 0;

double Sign(double x) {
  return std::fabs(x) / x;
}  // sign(0) is 0/0, not a number
double Log(double x) {
  return std::log(x);
}
double IfGt(double a, double b, double c, double d) {
  return a > b ? c : d;
}
double IfGe(double a, double b, double c, double d) {
  return a >= b ? c : d;
}
double IfLe(double a, double b, double c, double d) {
  return a <= b ? c : d;
}
double IfLt(double a, double b, double c, double d) {
  return a < b ? c : d;
}
double IfEq(double a, double b, double c, double d) {
  return a == b ? c : d;
}

// One-argument built-ins called with four arguments use the first; four-argument built-ins
// called with one take the others as 0.
template <ModelFunction1 F>
double FirstOfFour(double a, double, double, double) {
  return F(a);
}
template <ModelFunction4 F>
double OneOfFour(double a) {
  return F(a, 0.0, 0.0, 0.0);
}
double PowOfOne(double a) {
  return std::pow(a, 0.0);
}
double PowOfFour(double a, double b, double, double) {
  return std::pow(a, b);
}

#define ONE(name, f) \
  { name, f, FirstOfFour<f> }
#define FOUR(name, f) \
  { name, OneOfFour<f>, f }
double Sin(double x) {
  return std::sin(x);
}
double Cos(double x) {
  return std::cos(x);
}
double Atan(double x) {
  return std::atan(x);
}
double Exp(double x) {
  return std::exp(x);
}
double Sqrt(double x) {
  return std::sqrt(x);
}
double Log10(double x) {
  return std::log10(x);
}
double Fabs(double x) {
  return std::fabs(x);
}
double Floor(double x) {
  return std::floor(x);
}
double Ceil(double x) {
  return std::ceil(x);
}
double Tan(double x) {
  return std::tan(x);
}
double Acos(double x) {
  return std::acos(x);
}
double Asin(double x) {
  return std::asin(x);
}

const ModelBuiltIn kBuiltIns[] = {
    ONE("sin", Sin),
    ONE("cos", Cos),
    ONE("atan", Atan),
    ONE("ln", Log),
    ONE("log", Log),
    ONE("exp", Exp),
    ONE("sqrt", Sqrt),
    ONE("log10", Log10),
    ONE("fabs", Fabs),
    ONE("abs", Fabs),
    ONE("sign", Sign),
    ONE("floor", Floor),
    ONE("ceil", Ceil),
    ONE("tan", Tan),
    ONE("acos", Acos),
    ONE("asin", Asin),
    {"pow", PowOfOne, PowOfFour},
    FOUR("ifgt", IfGt),
    FOUR("ifge", IfGe),
    FOUR("ifle", IfLe),
    FOUR("iflt", IfLt),
    FOUR("ifeq", IfEq),
};
#undef ONE
#undef FOUR
static_assert(sizeof kBuiltIns / sizeof kBuiltIns[0] == 22);

std::string Format(const char* format, int a) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, a);
  return buffer;
}
std::string Format(const char* format, int a, int b) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, a, b);
  return buffer;
}

int Clamp(int n) {
  return std::clamp(n, 0, kModelTableLast);
}
bool FluxContext() {
  return ModelContext > 3;
}
ModelSymbol* const* StateTable() {
  return FluxContext() ? references.V : references.X;
}

void Write(ModelSymbol* s, double value) {
  if (s) s->value = value;
}
double Read(const ModelSymbol* s) {
  return s ? s->value : 0.0;
}

// Compounds that the link steps cover; none in the flux contexts or without a designed model.
int LinkedCompoundCount() {
  if (FluxContext() || LanguageSource().DesignerVariableCount() <= 0) return 0;
  return std::min(Clamp(LanguageSource().CompoundCount()), references.compoundCount);
}

void MakeTwins(ModelSymbol* a, ModelSymbol* b) {
  if (!a || !b) return;
  a->linked = b->linked = 1;
  a->twin = b;
  b->twin = a;
}

}  // namespace

ModelSymbol* ModelSymbolTableType::Find(std::string_view name) const {
  const auto it = newest_.find(name);
  return it == newest_.end() ? nullptr : it->second;
}

ModelSymbol* ModelSymbolTableType::AddVariable(std::string_view name) {
  ModelSymbol& s = symbols_.emplace_back();
  s.name = names_.emplace_back(name);
  newest_.insert_or_assign(s.name, &s);
  return &s;
}

ModelSymbol* ModelSymbolTableType::AddFunction(const ModelBuiltIn& builtIn) {
  ModelSymbol* s = AddVariable(builtIn.name);
  s->kind = model_token::FNCT;
  s->function = &builtIn;
  return s;
}

void ModelSymbolTableType::Clear() {
  NoteModelValueWrite();
  newest_.clear();
  symbols_.clear();
  names_.clear();
  ++generation_;
  references = ModelReferenceTables();
}

ModelSymbolTableType& ModelSymbolTable() {
  static ModelSymbolTableType table;
  return table;
}

void NoteModelValueWrite() {
  ++valueWrites;
}

std::uint64_t ModelValueWrites() {
  return valueWrites;
}

bool IsStatelessBuiltIn(const ModelBuiltIn* function) {
  return function >= std::begin(kBuiltIns) && function < std::end(kBuiltIns);
}

const ModelReferenceTables& ModelReferences() {
  return references;
}

SensitivityValueTables& SensitivityValues() {
  static SensitivityValueTables tables;
  return tables;
}

void RegisterModelVariables(const double*) {
  ModelSymbolTableType& table = ModelSymbolTable();
  table.Clear();
  compoundValuesInSync = false;
  const ModelLanguageSource& source = LanguageSource();
  for (const ModelBuiltIn& b : kBuiltIns) table.AddFunction(b);
  const int designed = source.NamedStateCount();
  for (int i = 0; i <= kModelTableLast; ++i) {
    references.X[i] = table.AddVariable(Format(i > designed ? "X%d" : "X[%d]", i));
    references.F[i] = table.AddVariable(Format("F[%d]", i));
  }
  for (int i = 1; i <= kConstraintNames; ++i) {
    std::snprintf(references.nleqNames[i], kShortNameSize, "nleq[%d]", i);
    references.nleq[i] = table.AddVariable(references.nleqNames[i]);
  }
  for (int i = 1; i <= kConstraintNames; ++i) {
    std::snprintf(references.nlineqNames[i], kShortNameSize, "nlineq[%d]", i);
    references.nlineq[i] = table.AddVariable(references.nlineqNames[i]);
  }
  references.compoundCount = Clamp(source.CompoundCount());
  for (int i = 1; i <= references.compoundCount; ++i)
    references.compound[i] = table.AddVariable(source.CompoundVariableName(i));
  table.AddVariable("Tovan[1]");
  for (int i = 0; i <= kModelTableLast; ++i) references.V[i] = table.AddVariable(Format("V[%d]", i));
  references.controlCoefficients = source.CalculateControlCoefficients();
  if (references.controlCoefficients) {
    for (int j = 0; j <= kModelTableLast; ++j) {
      references.J[j] = table.AddVariable(Format("J[%d]", j));
      for (int m = 0; m < 2; ++m) {
        references.RX[j][m] = table.AddVariable(Format("RX[%d][%d]", j, m));
        references.RJ[j][m] = table.AddVariable(Format("RJ[%d][%d]", j, m));
        references.CX[j][m] = table.AddVariable(Format("CX[%d][%d]", j, m));
        references.CJ[j][m] = table.AddVariable(Format("CJ[%d][%d]", j, m));
      }
    }
  }
}

double GetVariable(std::string_view name) {
  return Read(ModelSymbolTable().Find(name));
}

int SetVariable(std::string_view name, double value) {
  ModelSymbol* s = ModelSymbolTable().Find(name);
  if (!s) s = ModelSymbolTable().AddVariable(name);
  NoteModelValueWrite();
  s->value = value;
  if (s->linked && s->twin) s->twin->value = value;
  return 1;
}

void LinkCompoundTwins() {
  NoteModelValueWrite();
  compoundLinksEstablished = false;
  compoundValuesInSync = false;
  const int n = LinkedCompoundCount();
  for (int i = 1; i <= n; ++i)
    if (references.compound[i] && !references.compound[i]->name.empty())
      MakeTwins(references.X[i], references.compound[i]);
}

void LinkCompoundVariables() {
  const int n = LinkedCompoundCount();
  if (n == 0) return;
  NoteModelValueWrite();
  ModelSymbolTableType& table = ModelSymbolTable();
  if (compoundLinksGeneration != table.Generation() || compoundLinksCount != n) {
    compoundLinks.clear();
    for (int i = 1; i <= n; ++i) {
      ModelSymbol* named = references.compound[i] ? table.Find(references.compound[i]->name) : nullptr;
      if (named && !named->name.empty()) compoundLinks.push_back({named, references.X[i]});
    }
    compoundLinksGeneration = table.Generation();
    compoundLinksCount = n;
    compoundLinksEstablished = false;
    std::vector<ModelSymbol*> named;
    for (const CompoundLink& link : compoundLinks) named.push_back(link.named);
    std::sort(named.begin(), named.end());
    compoundLinksShared = std::adjacent_find(named.begin(), named.end()) != named.end();
  }
  if (compoundLinksEstablished) {
    if (!compoundValuesInSync)
      for (const CompoundLink& link : compoundLinks) link.named->value = link.x->value;
    compoundValuesInSync = true;
    return;
  }
  for (const CompoundLink& link : compoundLinks) {
    // SetVariable semantics: the named symbol and its current twin take the X value.
    const double x = link.x->value;
    link.named->value = x;
    if (link.named->linked && link.named->twin) link.named->twin->value = x;
    if (link.named->twin != link.x || link.x->twin != link.named) MakeTwins(link.named, link.x);
  }
  compoundLinksEstablished = !compoundLinksShared;
  compoundValuesInSync = compoundLinksEstablished;
}

void GetFValues(double* f) {
  const int n = Clamp(LanguageSource().CompoundCount());
  for (int i = 1; i <= n; ++i) f[i] = Read(references.F[i]);
  if (ParsePass == 1) LinkCompoundVariables();
}

void GetXValues(double* x) {
  GetXValues(x, LanguageSource().CompoundCount());
}

void GetXValues(double* x, int last) {
  ModelSymbol* const* table = StateTable();
  const int n = Clamp(last);
  for (int i = 0; i <= n; ++i) x[i] = Read(table[i]);
}

void GetFValues(double* f, int last) {
  const int n = Clamp(last);
  for (int i = 0; i <= n; ++i) f[i] = Read(references.F[i]);
}

void GetAllFValues(double* f) {
  for (int i = 0; i <= kModelTableLast; ++i) f[i] = Read(references.F[i]);
}

int GetAllXValues(double* x) {
  ModelSymbol* const* table = StateTable();
  for (int i = 0; i <= kModelTableLast; ++i) x[i] = Read(table[i]);
  return kModelTableLast;
}

void SetXValues(const double* x) {
  SetXValues(x, LanguageSource().CompoundCount());
}

void SetXValues(const double* x, int last) {
  NoteModelValueWrite();
  compoundValuesInSync = false;
  ModelSymbol* const* table = StateTable();
  const int n = Clamp(last);
  for (int i = 0; i <= n; ++i) Write(table[i], x[i]);
}

void SetX550(const double* x) {
  NoteModelValueWrite();
  compoundValuesInSync = false;
  Write(references.X[550], x[550]);
}

void SetVValues(const double* v) {
  NoteModelValueWrite();
  for (int i = 0; i <= kModelTableLast; ++i) Write(references.V[i], v[i]);
}

void GetVValues(double* v) {
  const int n = Clamp(LanguageSource().ReactionCount());
  for (int i = 0; i <= n; ++i) v[i] = Read(references.V[i]);
}

int GetJAndVValues(double* j, double* v) {
  const int n = Clamp(LanguageSource().SystemDimension());
  for (int i = 0; i <= n; ++i) {
    j[i] = Read(references.J[i]);
    v[i] = Read(references.V[i]);
  }
  return n + 1;
}

namespace {
void PublishCoefficients(ModelSymbol* const (*symbols)[2], const double (*values)[2]) {
  NoteModelValueWrite();
  const int n = Clamp(LanguageSource().SystemDimension());
  for (int i = 0; i <= n; ++i)
    for (int m = 0; m < 2; ++m) Write(symbols[i][m], values[i][m]);
}
}  // namespace

void SetRjValues() {
  PublishCoefficients(references.RJ, SensitivityValues().RJ);
}
void SetRxValues() {
  PublishCoefficients(references.RX, SensitivityValues().RX);
}
void SetCjValues() {
  PublishCoefficients(references.CJ, SensitivityValues().CJ);
}
void SetCxValues() {
  PublishCoefficients(references.CX, SensitivityValues().CX);
}
void EmptySensitivityStep() {}

namespace {
int ActiveFitCount() {
  return std::clamp(LanguageSource().FitParameterCount(), 0, kParameterNameLast);
}
}  // namespace

void SetFitParameters(const double* values) {
  const int n = ActiveFitCount();
  for (int i = 1; i <= n; ++i) SetVariable(LanguageSource().FitParameterName(i), values[i]);
}

void SetFitParametersFromZero(const double* values) {
  // One past the active count, as the callers expect, but never past the name table.
  const int n = std::min(ActiveFitCount() + 1, kParameterNameLast);
  for (int i = 0; i <= n; ++i) SetVariable(LanguageSource().FitParameterName(i), values[i]);
}

void GetFitParameterValues(double* values) {
  for (int i = 0; i <= kParameterNameLast; ++i) values[i] = GetVariable(LanguageSource().FitParameterName(i));
}

void CopyFitParameterValues(double* values) {
  GetFitParameterValues(values);
}

void SetSensitivityParameters(const double* values) {
  for (int i = 0; i <= kParameterNameLast; ++i)
    SetVariable(LanguageSource().SensitivityParameterName(i), values[i]);
}

void SetBifurcationParameters(const double* values) {
  for (int i = 1; i <= 2; ++i) SetVariable(LanguageSource().BifurcationParameterName(i), values[i]);
}

void GetBifurcationParameters(double* values) {
  for (int i = 1; i <= 2; ++i) values[i] = GetVariable(LanguageSource().BifurcationParameterName(i));
}

void GetNonlinearConstraints(double* inequalities, double* equalities) {
  const int ni = std::clamp(LanguageSource().InequalityCount(), 0, kConstraintNames);
  const int ne = std::clamp(LanguageSource().EqualityCount(), 0, kConstraintNames);
  for (int i = 1; i <= ni; ++i) inequalities[i] = GetVariable(references.nlineqNames[i]);
  for (int i = 1; i <= ne; ++i) equalities[i] = GetVariable(references.nleqNames[i]);
}
