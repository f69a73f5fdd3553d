#include "core/lang/model_symbols.h"

#include <memory>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <vector>

#include "core/lang/model_language_internal.h"
#include "core/lang/model_source.h"

int ParsePass = 0;
int RecompileFlag = 0;

namespace {

ModelReferenceTables references;
// Whether references has been filled since it was last emptied. Emptying its 58 KB when nothing was
// registered would only touch pages a fresh process never needed.
bool referencesFilled = false;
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
// The named values and the X values of the links each lie side by side, apart: a copy is one move.
bool compoundLinksContiguous = false;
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

// A family member's name, "X[12]" or "RX[3][1]": a registration names a few thousand of them, too
// many to go through the formatting machinery.
class IndexedName {
 public:
  IndexedName(std::string_view family, int i, bool brackets = true) {
    append(family);
    index(i, brackets);
  }
  IndexedName(std::string_view family, int i, int j) : IndexedName(family, i) { index(j, true); }
  operator std::string_view() const { return {text_, size_}; }

 private:
  void append(std::string_view part) {
    std::memcpy(text_ + size_, part.data(), part.size());
    size_ += part.size();
  }
  void index(int i, bool brackets) {
    if (brackets) text_[size_++] = '[';
    size_ = static_cast<std::size_t>(std::to_chars(text_ + size_, text_ + sizeof text_, i).ptr - text_);
    if (brackets) text_[size_++] = ']';
  }
  char text_[32];
  std::size_t size_ = 0;
};

int Clamp(int n) {
  return std::clamp(n, 0, kModelTableLast);
}
bool FluxContext() {
  return ModelContext > 3;
}

void Write(ModelSymbol* s, double value) {
  if (s) *s->slot = value;
}
double Read(const ModelSymbol* s) {
  return s ? *s->slot : 0.0;
}

// A block move of values through the C library's routine, which uses the widest moves the
// processor has (the compiler would inline a memcpy of unknown size as a slower string move).
void MoveValues(double* to, const double* from, std::size_t n) {
  std::memmove(to, from, n * sizeof(double));
}

// Copies entries 0..n between a family's values and a vector. Before registration there are no
// variables: nothing is written and 0 is read.
void CopyIn(double* values, const double* from, int n) {
  if (values) MoveValues(values, from, static_cast<std::size_t>(n + 1));
}
void CopyOut(const double* values, double* to, int n) {
  if (values)
    MoveValues(to, values, static_cast<std::size_t>(n + 1));
  else
    std::fill(to, to + n + 1, 0.0);
}
double* StateValues() {
  return FluxContext() ? references.vValues : references.xValues;
}

// Compounds that the link steps cover; none in the flux contexts or without a designed model.
int LinkedCompoundCount() {
  if (FluxContext() || LanguageSource().DesignerVariableCount() <= 0) return 0;
  return std::min(Clamp(LanguageSource().CompoundCount()), references.compoundCount);
}

std::uint64_t twinChanges = 0;

void MakeTwins(ModelSymbol* a, ModelSymbol* b) {
  if (!a || !b) return;
  if (a->twin != b || b->twin != a || !a->linked || !b->linked) ++twinChanges;
  a->linked = b->linked = 1;
  a->twin = b;
  b->twin = a;
}

// Empties the reference tables as a fresh process has them. The control-coefficient families (40 KB)
// are filled only for a source that asks for them: otherwise they still hold their zeros, and
// writing them again would touch pages for nothing.
void clearReferences() {
  if (references.controlCoefficients) {
    std::construct_at(&references);
    return;
  }
  constexpr std::size_t from = offsetof(ModelReferenceTables, J);
  constexpr std::size_t to = offsetof(ModelReferenceTables, compound);
  static_assert(to - from == sizeof references.J + sizeof references.RX + sizeof references.RJ +
                                 sizeof references.CX + sizeof references.CJ,
                "the control-coefficient families lie side by side");
  auto* bytes = reinterpret_cast<unsigned char*>(&references);
  std::memset(bytes, 0, from);
  std::memset(bytes + to, 0, sizeof references - to);
}

}  // namespace

// The index of the newest symbol of each name: open addressing with linear probing over a table of
// symbol pointers whose size is a power of two, at most three quarters full. The names live in the
// symbols, so an entry is one pointer and no entry is allocated on its own.
std::size_t ModelSymbolTableType::slotOf(std::string_view name) const {
  const std::size_t mask = index_.size() - 1;
  const std::size_t hash = std::hash<std::string_view>{}(name);
  std::size_t slot = hash & mask;
  while (index_[slot] && index_[slot]->name != name) slot = (slot + 1) & mask;
  return slot;
}

void ModelSymbolTableType::growIndex(std::size_t symbols) {
  std::size_t size = 64;
  while (size / 4 * 3 < symbols) size *= 2;
  if (size <= index_.size()) return;
  std::vector<ModelSymbol*> old(size, nullptr);
  old.swap(index_);
  for (ModelSymbol* s : old)
    if (s) index_[slotOf(s->name)] = s;
}

ModelSymbol* ModelSymbolTableType::Find(std::string_view name) const {
  return index_.empty() ? nullptr : index_[slotOf(name)];
}

double* ModelSymbolTableType::AllocateValues(std::size_t n) {
  constexpr std::size_t kBlockValues = 4096;
  if (n > valuesLeft_) {
    const std::size_t size = std::max(n, kBlockValues);
    // calloc: fresh pages read as zeros without being written, so the many values a model never
    // uses (X up to the largest dimension) cost no page each.
    auto* block = static_cast<double*>(std::calloc(size, sizeof(double)));
    if (!block) throw std::bad_alloc();
    valueBlocks_.emplace_back(block);
    nextValue_ = block;
    valuesLeft_ = size;
  }
  double* values = nextValue_;
  nextValue_ += n;
  valuesLeft_ -= n;
  return values;
}

std::string_view ModelSymbolTableType::KeepName(std::string_view name) {
  // Names side by side in blocks that never move, so the symbols' views stay valid; a few thousand
  // short names fill a few pages where a string each would take 32 bytes or more.
  constexpr std::size_t kBlockChars = 16384;
  if (name.size() > charsLeft_) {
    const std::size_t size = std::max(name.size(), kBlockChars);
    nameBlocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
    nextChar_ = nameBlocks_.back().get();
    charsLeft_ = size;
  }
  char* kept = nextChar_;
  std::memcpy(kept, name.data(), name.size());
  nextChar_ += name.size();
  charsLeft_ -= name.size();
  return {kept, name.size()};
}

ModelSymbol* ModelSymbolTableType::AddVariable(std::string_view name, double* value) {
  ModelSymbol& s = symbols_.emplace_back();
  s.slot = value ? value : AllocateValues(1);
  s.name = KeepName(name);
  growIndex(indexed_ + 1);
  ModelSymbol*& entry = index_[slotOf(s.name)];
  if (!entry) ++indexed_;
  entry = &s;  // the newest symbol of a name wins
  return &s;
}

void ModelSymbolTableType::Reserve(std::size_t symbols) {
  growIndex(symbols);
}

ModelSymbol* ModelSymbolTableType::AddFunction(const ModelBuiltIn& builtIn) {
  ModelSymbol* s = AddVariable(builtIn.name);
  s->kind = model_token::FNCT;
  s->function = &builtIn;
  return s;
}

void ModelSymbolTableType::Clear() {
  NoteModelValueWrite();
  std::fill(index_.begin(), index_.end(), nullptr);
  indexed_ = 0;
  symbols_.clear();
  nameBlocks_.clear();
  nextChar_ = nullptr;
  charsLeft_ = 0;
  valueBlocks_.clear();
  nextValue_ = nullptr;
  valuesLeft_ = 0;
  ++generation_;
  if (referencesFilled) clearReferences();
  referencesFilled = false;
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

std::uint64_t ModelTwinChanges() {
  return twinChanges;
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
  referencesFilled = true;
  compoundValuesInSync = false;
  const ModelLanguageSource& source = LanguageSource();
  const int designed = source.NamedStateCount();
  references.controlCoefficients = source.CalculateControlCoefficients();
  // Every symbol below, so the name table is sized once rather than rehashed as it grows.
  const std::size_t families = references.controlCoefficients ? 12 : 3;
  table.Reserve(std::size(kBuiltIns) + families * kModelTableSize + 2 * kConstraintNames +
                static_cast<std::size_t>(Clamp(source.CompoundCount())) + 1);
  for (const ModelBuiltIn& b : kBuiltIns) table.AddFunction(b);
  references.xValues = table.AllocateValues(kModelTableSize);
  references.fValues = table.AllocateValues(kModelTableSize);
  for (int i = 0; i <= kModelTableLast; ++i) {
    references.X[i] = table.AddVariable(IndexedName("X", i, i <= designed), references.xValues + i);
    references.F[i] = table.AddVariable(IndexedName("F", i), references.fValues + i);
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
  // Side by side too, so linking the compounds to their X entries is a block move.
  double* compoundValues = table.AllocateValues(static_cast<std::size_t>(references.compoundCount) + 1);
  for (int i = 1; i <= references.compoundCount; ++i)
    references.compound[i] = table.AddVariable(source.CompoundVariableName(i), compoundValues + i);
  table.AddVariable("Tovan[1]");
  references.vValues = table.AllocateValues(kModelTableSize);
  for (int i = 0; i <= kModelTableLast; ++i)
    references.V[i] = table.AddVariable(IndexedName("V", i), references.vValues + i);
  if (references.controlCoefficients) {
    for (int j = 0; j <= kModelTableLast; ++j) {
      references.J[j] = table.AddVariable(IndexedName("J", j));
      for (int m = 0; m < 2; ++m) {
        references.RX[j][m] = table.AddVariable(IndexedName("RX", j, m));
        references.RJ[j][m] = table.AddVariable(IndexedName("RJ", j, m));
        references.CX[j][m] = table.AddVariable(IndexedName("CX", j, m));
        references.CJ[j][m] = table.AddVariable(IndexedName("CJ", j, m));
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
  *s->slot = value;
  if (s->linked && s->twin) *s->twin->slot = value;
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
    compoundLinksContiguous = !compoundLinks.empty();
    const std::size_t count = compoundLinks.size();
    for (std::size_t k = 0; k < count && compoundLinksContiguous; ++k)
      compoundLinksContiguous = compoundLinks[k].named->slot == compoundLinks[0].named->slot + k &&
                                compoundLinks[k].x->slot == compoundLinks[0].x->slot + k;
    if (compoundLinksContiguous) {
      const double* a = compoundLinks[0].named->slot;
      const double* b = compoundLinks[0].x->slot;
      compoundLinksContiguous = a + count <= b || b + count <= a;
    }
  }
  if (compoundLinksEstablished) {
    if (!compoundValuesInSync) {
      if (compoundLinksContiguous)
        MoveValues(compoundLinks[0].named->slot, compoundLinks[0].x->slot, compoundLinks.size());
      else
        for (const CompoundLink& link : compoundLinks) *link.named->slot = *link.x->slot;
    }
    compoundValuesInSync = true;
    return;
  }
  for (const CompoundLink& link : compoundLinks) {
    // SetVariable semantics: the named symbol and its current twin take the X value.
    const double x = *link.x->slot;
    *link.named->slot = x;
    if (link.named->linked && link.named->twin) *link.named->twin->slot = x;
    if (link.named->twin != link.x || link.x->twin != link.named) MakeTwins(link.named, link.x);
  }
  compoundLinksEstablished = !compoundLinksShared;
  compoundValuesInSync = compoundLinksEstablished;
}

void GetFValues(double* f) {
  const int n = Clamp(LanguageSource().CompoundCount());
  if (references.fValues)
    MoveValues(f + 1, references.fValues + 1, static_cast<std::size_t>(n));
  else
    std::fill(f + 1, f + n + 1, 0.0);
  if (ParsePass == 1) LinkCompoundVariables();
}

void GetXValues(double* x) {
  GetXValues(x, LanguageSource().CompoundCount());
}

void GetXValues(double* x, int last) {
  CopyOut(StateValues(), x, Clamp(last));
}

void GetFValues(double* f, int last) {
  CopyOut(references.fValues, f, Clamp(last));
}

void GetAllFValues(double* f) {
  CopyOut(references.fValues, f, kModelTableLast);
}

int GetAllXValues(double* x) {
  CopyOut(StateValues(), x, kModelTableLast);
  return kModelTableLast;
}

void SetXValues(const double* x) {
  SetXValues(x, LanguageSource().CompoundCount());
}

void SetXValues(const double* x, int last) {
  NoteModelValueWrite();
  compoundValuesInSync = false;
  CopyIn(StateValues(), x, Clamp(last));
}

void SetX550(const double* x) {
  NoteModelValueWrite();
  compoundValuesInSync = false;
  Write(references.X[550], x[550]);
}

void SetVValues(const double* v) {
  NoteModelValueWrite();
  CopyIn(references.vValues, v, kModelTableLast);
}

void GetVValues(double* v) {
  CopyOut(references.vValues, v, Clamp(LanguageSource().ReactionCount()));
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
