/*
 * Keeps the diagram's shared state in one static context and builds the canvas on top of it. Each
 * figure is owned by a list and tied to two things: an XML item in a typed collection of the
 * document, and an entry in the document's figure list. Creating a figure goes through a kind
 * code, a registered maker and the item found or written for its Id. Deleting a figure removes all
 * three parts and keeps its Id for reuse. Opening a file checks and repairs it, indexes its items,
 * makes every figure, builds the list's lookup and then relinks all figures in three steps. Pan,
 * zoom and picking work on the stored displacement and scale and on the pixel colour under the
 * pointer.
 */
#include "diagram/canvas.h"

#include "diagram/font_slots.h"

#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <cmath>

#include "diagram/number_text.h"
#include "diagram/value_repair.h"
#include "platform/dialogs.h"
#include "platform/numeric.h"

// ---------------------------------------------------------------------------------------------
// The context

DiagramContext& Diagram() {
  // A function-local static, so the one context is built on the first call and every function here
  // shares it.
  static DiagramContext context;
  return context;
}

// Without an OptionsEdit callback, the four edits that figures read return fixed default texts and
// any other name returns an empty string.
QString OptionsEditText(const QString& editName) {
  const DiagramContext& d = Diagram();
  if (d.OptionsEdit) return d.OptionsEdit(editName);
  if (editName == QLatin1String("Edit1")) return QStringLiteral("1");
  if (editName == QLatin1String("Edit2")) return QStringLiteral("2");
  if (editName == QLatin1String("edtH0")) return QStringLiteral("2");
  if (editName == QLatin1String("edtH1")) return QStringLiteral("40");
  return QString();
}

double OptionsEditNumber(const QString& editName) {
  // The options window's label of each edit a figure reads, so that an error names its field.
  static const struct {
    const char* edit;
    const char* field;
  } kFields[] = {{"Edit1", "dtext"}, {"Edit2", "darw"}, {"edtH0", "h0"}, {"edtH1", "h1"}};
  // The listed edits go through NamedFieldNumber, so a bad entry reports as, for example, "darw =
  // ..." instead of a bare conversion message. Other edits convert without a field name.
  for (const auto& f : kFields)
    if (editName == QLatin1String(f.edit)) return NamedFieldNumber(f.field, OptionsEditText(editName));
  return StrToFloat(OptionsEditText(editName).toStdString());
}

double NamedFieldNumber(const char* field, const QString& text) {
  try {
    return StrToFloat(text.toStdString());
  } catch (const ConversionError& error) {
    throw ConversionError(std::string(field) + " = " + error.what());
  }
}

// Unlike RefreshViews, this only invalidates the views, and it writes the navigation caption only
// when a navigation view exists.
void RedrawViews() {
  DiagramContext& d = Diagram();
  if (!d.Views) return;
  d.Views->InvalidateViews();
  if (d.Views->HasNavigationView() && d.ShemaDoc)
    d.Views->SetNavigationCaption(QStringLiteral("Navigation X = %1 Y = %2")
                                      .arg(d.ShemaDoc.Get_DisplaceX())
                                      .arg(d.ShemaDoc.Get_DisplaceY()));
}

// Repaints at once and writes the caption whenever a document is open, even without a navigation
// view.
void RefreshViews() {
  DiagramContext& d = Diagram();
  if (!d.Views) return;
  d.Views->RepaintViews();
  if (d.ShemaDoc)
    d.Views->SetNavigationCaption(QStringLiteral("Navigation X = %1 Y = %2")
                                      .arg(d.ShemaDoc.Get_DisplaceX())
                                      .arg(d.ShemaDoc.Get_DisplaceY()));
}

// The canvas's longer side is fitted to the panel's matching side, and equal sides use the height.
// Example: a 4000 x 2000 canvas with a 200-wide panel gives 0.05.
float NavigationScale() {
  const DiagramContext& d = Diagram();
  const int32_t w = static_cast<int32_t>(d.ShemaDoc.Get_WidthCanvas());
  const int32_t h = static_cast<int32_t>(d.ShemaDoc.Get_HeightCanvas());
  if (w > h) return float(d.Views->NavigationPanelWidth()) / float(d.ShemaDoc.Get_WidthCanvas());
  return float(d.Views->NavigationPanelHeight()) / float(d.ShemaDoc.Get_HeightCanvas());
}

// ---------------------------------------------------------------------------------------------
// The owning list

int TglListFigures::Add(std::unique_ptr<TglFigure> figure) {
  // The lookup is dropped because it would not know the new figure. The return value is the new
  // figure's index.
  lookup_.reset();
  items_.push_back(std::move(figure));
  return Count() - 1;
}

TglFigure* TglListFigures::GetItem(int index) const {
  if (index < 0 || index >= Count()) throw ListIndexError(index);
  return items_[static_cast<size_t>(index)].get();
}

// Uses the lookup's hash when one is built, otherwise a linear scan. Returns -1 for a figure not
// in the list.
int TglListFigures::IndexOf(const TglFigure* figure) const {
  if (lookup_) {
    const auto found = lookup_->positions.find(figure);
    return found == lookup_->positions.end() ? -1 : found->second;
  }
  for (int i = 0; i < Count(); ++i)
    if (items_[static_cast<size_t>(i)].get() == figure) return i;
  return -1;
}

void TglListFigures::Delete(int index) {
  if (index < 0 || index >= Count()) throw ListIndexError(index);
  lookup_.reset();
  items_.erase(items_.begin() + index);
  // The deleted figure may have held the largest Id, so MaxEntryId scans the whole list again from
  // the start.
  idsRead_ = 0;
  maxId_ = 0;
}

void TglListFigures::Remove(TglFigure* figure) {
  const int index = IndexOf(figure);
  if (index >= 0) Delete(index);
}

void TglListFigures::Clear() {
  lookup_.reset();
  while (!items_.empty()) items_.pop_back();
  idsRead_ = 0;
  maxId_ = 0;
}

// With the lookup, the first figure recorded for the Id answers. Without it, the first match in
// list order does, which is the same figure.
TglFigure* TglListFigures::FindFirst(const char* kindName, uint32_t id) const {
  if (lookup_) {
    const auto kind = lookup_->firstByKind.find(kindName);
    if (kind == lookup_->firstByKind.end()) return nullptr;
    const auto found = kind->second.find(id);
    return found == kind->second.end() ? nullptr : items_[size_t(found->second)].get();
  }
  for (const auto& figure : items_)
    if (figure->GetKindName() == QLatin1String(kindName) && figure->Id() == id) return figure.get();
  return nullptr;
}

void TglListFigures::BuildLookup() {
  auto lookup = std::make_unique<Lookup>();
  lookup->positions.reserve(items_.size());
  for (size_t i = 0; i < items_.size(); ++i) {
    const TglFigure* figure = items_[i].get();
    lookup->positions.emplace(figure, int(i));
    // The kind's name is the class name less its "Tgl"; the first figure of an Id is the one found.
    lookup->firstByKind[figure->ClassName() + 3].emplace(figure->Id(), int(i));
  }
  lookup_ = std::move(lookup);
}

void TglListFigures::DropLookup() {
  lookup_.reset();
}

// Tables kept here live only as long as the lookup, so every Add, Delete, Clear or DropLookup
// discards them.
std::shared_ptr<const void> TglListFigures::LookupTable(const std::string& name) const {
  if (!lookup_) return nullptr;
  const auto found = lookup_->tables.find(name);
  return found == lookup_->tables.end() ? nullptr : found->second;
}

// Does nothing while no lookup is built.
void TglListFigures::KeepLookupTable(const std::string& name, std::shared_ptr<const void> table) const {
  if (lookup_) lookup_->tables[name] = std::move(table);
}

// Incremental: only the figures added since the last call are read. Example: Ids 4, 9 and 2 give
// 9, and a later fourth figure with Id 12 is the only one read and gives 12.
uint32_t TglListFigures::MaxEntryId() const {
  for (; idsRead_ < items_.size(); ++idsRead_) maxId_ = std::max(maxId_, items_[idsRead_]->Entry.Get_Id());
  return maxId_;
}

// ---------------------------------------------------------------------------------------------
// Kinds

namespace {

// The tag of a kind's collection element and the tag of each item inside it.
struct KindInfo {
  const char* collection;
  const char* item;
};

// The typed collection of a kind code; null for codes that name no kind.
const KindInfo* kindOf(int8_t code) {
  // Indexed by code-1. Codes 10 and 11 share the ProgressBars collection and differ only in the
  // orientation writeNewItem gives them. Codes 12, 13 and any other code outside 1–11 and 14
  // return null.
  static const KindInfo kinds[] = {
      {"Points", "Point"},
      {"Lines", "Line"},
      {"Circles", "Circle"},
      {"CurvesBesje", "CurveBesje"},
      {"Texts", "Text"},
      {"Arrows", "Arrow"},
      {"Rectangles", "Rectangle"},
      {"Ellipses", "Ellipse"},
      {"CombineArrows", "CombineArrow"},
      {"ProgressBars", "ProgressBar"},
      {"ProgressBars", "ProgressBar"},
  };
  static const KindInfo bmp{"Bmps", "Bmp"};
  if (code >= 1 && code <= 11) return &kinds[code - 1];
  if (code == 14) return &bmp;
  return nullptr;
}

// A view of an item of any kind that reads only its Id.
class AnyItem : public TxmlNode {
 public:
  using TxmlNode::TxmlNode;
  uint32_t Get_Id() const { return ReadUInt32("Id"); }
};

// Finds the root's first child with the collection's tag, or appends a new empty one. Looking up a
// missing collection therefore changes the document.
TxmlCollection<AnyItem> collectionOf(const IxmlGLShema& root, const KindInfo& kind) {
  // The typed getters of the root find or create the collection; all share one lookup.
  QDomElement element;
  for (QDomElement e = root.Element().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
    if (e.tagName() == QLatin1String(kind.collection)) {
      element = e;
      break;
    }
  if (element.isNull()) {
    element = root.Document()->createElement(QString::fromLatin1(kind.collection));
    QDomElement parent = root.Element();
    parent.appendChild(element);
  }
  return TxmlCollection<AnyItem>(root.Document(), element, kind.item);
}

QMap<int8_t, FigureMaker>& makers() {
  static QMap<int8_t, FigureMaker> registry;
  return registry;
}

// Item values every new item gets at once, by kind (a pasted or new figure always reads back).
void writeNewItem(const QDomElement& element, int8_t code, uint32_t id) {
  const DiagramDocument& doc = Diagram().ShemaDoc.Document();
  constexpr uint32_t kLightGrey = 12632256;
  switch (code) {
    case 6: {
      const TxmlArrow a(doc, element);
      a.Set_Id(id);
      a.Set_IsCombinePart(false);
      a.Set_HasHead(true);
      a.Get_Pen().Set_Color(kLightGrey);
      a.Get_Brush().Set_Color(kLightGrey);
      a.Get_Brush().Set_KTransparent(100);
      a.Set_IdText1(0);
      a.Set_IdText2(0);
      break;
    }
    case 7: {
      const TxmlRectangle r(doc, element);
      r.Set_Id(id);
      r.Set_IdText(0);
      r.Get_Brush().Set_KTransparent(100);
      break;
    }
    case 9: {
      const TxmlCombineArrow c(doc, element);
      c.Set_Id(id);
      c.Get_Pen().Set_Color(kLightGrey);
      c.Get_Brush().Set_Color(kLightGrey);
      c.Set_Height(2);
      c.Get_Brush().Set_KTransparent(100);
      break;
    }
    case 10:
    case 11: {
      const TxmlProgressBar b(doc, element);
      b.Set_Id(id);
      // Code 10 makes orientation 0 and code 11 makes orientation 1.
      b.Set_Orientation(code == 10 ? 0 : 1);
      break;
    }
    case 3:
    case 8: {
      const TxmlCircle c(doc, element);  // "Id" and "Brush" are the same elements in an ellipse
      c.Set_Id(id);
      c.Get_Brush().Set_KTransparent(100);
      break;
    }
    case 1:
    case 2:
    case 4: {
      // A paste copies the pen's "Visible", which drawing never sets.
      const TxmlLine l(doc, element);  // "Id" and "Pen" are the same elements in a point and a curve
      l.Set_Id(id);
      l.Get_Pen().Set_Visible(true);
      break;
    }
    // Callers reach this only with a known kind, so it handles codes 5 and 14, which get only
    // their Id.
    default:
      TxmlOneArrow(doc, element).Set_Id(id);
  }
}

}  // namespace

namespace {

// Empty until RegisterLinkedFigureOperations runs. The canvas's lambdas test each member at call
// time, so registration may come after the canvas is built.
LinkedFigureOperations& linkedOperations() {
  static LinkedFigureOperations operations;
  return operations;
}

}  // namespace

void RegisterLinkedFigureOperations(LinkedFigureOperations operations) {
  linkedOperations() = std::move(operations);
}

// QMap::insert replaces any maker already registered for the code.
void RegisterFigureKind(int8_t code, FigureMaker maker) {
  makers().insert(code, std::move(maker));
}

// Ascending order, which ZoomInStep and ZoomOutStep rely on. 1.0 is entry 20.
const std::array<float, 31> ZoomTable = {0.0013f, 0.002f, 0.003f, 0.004f, 0.005f,  0.007f,  0.01f,  0.015f,
                                         0.02f,   0.03f,  0.04f,  0.05f,  0.0625f, 0.0833f, 0.125f, 0.167f,
                                         0.25f,   0.333f, 0.5f,   0.667f, 1.0f,    2.0f,    3.0f,   4.0f,
                                         5.0f,    6.0f,   7.0f,   8.0f,   9.0f,    10.0f,   16.0f};

// ---------------------------------------------------------------------------------------------
// The canvas

TglCanvas::TglCanvas() {
  EditState = EditSelect;
  BackgroundColor = 0xFFFFFF;
  FigureLists[0] = std::make_unique<TglListFigures>();
  FigureLists[1] = std::make_unique<TglListFigures>();
  ActiveFigure = nullptr;
  MainView = true;
  InitBezierTables();
  AttachTextToBegin = [](uint32_t textId, int x, int y) {
    if (linkedOperations().attachTextToBegin) linkedOperations().attachTextToBegin(textId, x, y);
  };
  AttachTextToEnd = [](uint32_t textId, int x, int y) {
    if (linkedOperations().attachTextToEnd) linkedOperations().attachTextToEnd(textId, x, y);
  };
  // Without a registered deleteWithLinks, only the figure itself is deleted and its links are left
  // as they are.
  DeleteWithLinks = [this](TglFigure* figure) {
    if (linkedOperations().deleteWithLinks) {
      linkedOperations().deleteWithLinks(figure);
    } else {
      DeleteFigure(figure);
    }
  };
}

TglCanvas::~TglCanvas() {
  FigureLists[0].reset();
  FigureLists[1].reset();
}

// Samples the cubic Bernstein weights at 128 points t = i/128, so t = 1 is never sampled. At i =
// 64 (t = 0.5) they are 0.125, 0.375, 0.375 and 0.125. With k = 2, ArrowStep is 4 and
// ArrowSegments is 31.
void TglCanvas::InitBezierTables() {
  const int n = static_cast<int>(std::pow(2.0, 7));
  for (int i = 0; i < n; ++i) {
    const double t = double(i) / n;
    Bernstein[0][i] = (1 - t) * (1 - t) * (1 - t);
    Bernstein[1][i] = 3 * t * (1 - t) * (1 - t);
    Bernstein[2][i] = 3 * t * t * (1 - t);
    Bernstein[3][i] = t * t * t;
  }
  const int k = 2;
  ArrowStep = static_cast<int32_t>(std::pow(2.0, k));
  ArrowSegments = static_cast<int32_t>(std::pow(2.0, 7 - k)) - 1;
}

void TglCanvas::Clear() {
  // List 0 is cleared and then replaced by a fresh list, which leaves no lookup or Id cache
  // behind. List 1 is cleared but kept.
  FigureLists[0]->Clear();
  FigureLists[1]->Clear();
  FigureLists[0] = std::make_unique<TglListFigures>();
  ActiveFigure = nullptr;
}

uint32_t TglCanvas::NextFigureId() const {
  // Called before the reuse check so the cached maximum stays current either way.
  const uint32_t m = Figures().MaxEntryId();
  std::vector<int32_t>& freeIds = Diagram().FreeIds;
  // FreeIds starts as a single 0, so only a size above one means an Id freed by DeleteFigure is
  // waiting. The last freed Id is used first: {0, 7, 3} gives 3, then 7, then max+1.
  if (freeIds.size() > 1) {
    const int32_t id = freeIds.back();
    freeIds.pop_back();
    return static_cast<uint32_t>(id);
  }
  return m + 1;
}

// id is in and out. On input, 0 asks for a new figure, which gets a fresh Id written back and a
// new item. Any other value is looked up, first in the open index and then by scanning the
// collection. Returns null for an unknown code, a code with no maker, or an Id with no item.
std::unique_ptr<TglFigure> TglCanvas::CreateFigure(int8_t code, uint32_t& id) {
  std::unique_ptr<TglFigure> figure;
  const KindInfo* kind = kindOf(code);
  const auto maker = makers().find(code);
  if (kind && maker != makers().end()) {
    const IxmlGLShema& root = Diagram().ShemaDoc;
    const bool isNew = id == 0;
    QDomElement item;
    // An indexed item needs no search of the root for its collection (which the index was built
    // from, so it exists).
    if (const auto* index = openIndex_.get(); !isNew && index) {
      const auto items = index->constFind(QLatin1String(kind->collection));
      if (items != index->constEnd()) {
        const auto found = items->constFind(id);
        if (found != items->constEnd()) item = *found;
      }
    }
    if (isNew) {
      const TxmlCollection<AnyItem> collection = collectionOf(root, *kind);
      id = NextFigureId();
      item = collection.Add().Element();
      writeNewItem(item, code, id);
    } else if (item.isNull()) {
      const TxmlCollection<AnyItem> collection = collectionOf(root, *kind);
      for (QDomElement e = collection.Element().firstChildElement(QLatin1String(kind->item)); !e.isNull();
           e = e.nextSiblingElement(QLatin1String(kind->item)))
        if (AnyItem(root.Document(), e).Get_Id() == id) {
          item = e;
          break;
        }
    }
    if (!item.isNull()) {
      // The maker receives the item node and the code. AfterCreate learns whether the item was
      // just written and whether a file is loading.
      figure = (*maker)(TxmlNode(root.Document(), item), code);
      if (figure) figure->AfterCreate(isNew, Diagram().Loading);
    }
  }
  return figure;
}

TglFigure* TglCanvas::AddFigure(int8_t code) {
  uint32_t id = 0;
  std::unique_ptr<TglFigure> created = CreateFigure(code, id);
  if (!created) return nullptr;
  TglFigure* figure = created.get();
  Figures().Add(std::move(created));
  // The figure-list entry comes after the item, so it records the Id CreateFigure chose. For
  // example, "Arrow 12" becomes its name.
  const IxmlFigure entry = Diagram().ShemaDoc.Get_ListFigures().Add();
  entry.Set_Id(id);
  entry.Set_TypeFigure(static_cast<uint32_t>(static_cast<uint8_t>(code)));
  figure->Entry = entry;
  entry.Set_Name(figure->GetKindName() + QLatin1Char(' ') + QString::number(id));
  ActiveFigure = figure;
  return figure;
}

void TglCanvas::RemoveFigureNode(const IxmlFigure& entry) {
  const int8_t code = static_cast<int8_t>(entry.Get_TypeFigure() & 0xFF);
  const KindInfo* kind = kindOf(code);
  if (!kind) return;
  const uint32_t id = entry.Get_Id();
  const TxmlCollection<AnyItem> collection = collectionOf(Diagram().ShemaDoc, *kind);
  // Only the first item with the Id is removed.
  for (const AnyItem& item : collection.Items()) {
    if (item.Get_Id() == id) {
      collection.Remove(item);
      break;
    }
  }
  ActiveFigure = nullptr;
}

void TglCanvas::DeleteFigure(TglFigure* figure) {
  // A copy of the entry is taken because Remove destroys the figure, while the entry is still
  // needed afterwards to remove the item and the list entry.
  const IxmlFigure entry = figure->Entry;
  Diagram().FreeIds.push_back(static_cast<int32_t>(entry.Get_Id()));
  if (ActiveFigure == figure) ActiveFigure = nullptr;
  Figures().Remove(figure);
  RemoveFigureNode(entry);
  Diagram().ShemaDoc.Get_ListFigures().Remove(entry);
}

TglFigure* TglCanvas::PasteFigure(TglFigure* source) {
  const int8_t code = static_cast<int8_t>(source->Entry.Get_TypeFigure() & 0xFF);
  return PasteFigureFrom(code, FigureItem(source));
}

TglFigure* TglCanvas::PasteFigureFrom(int8_t code, const TxmlNode& sourceItem) {
  TglFigure* figure = AddFigure(code);
  if (!figure) return nullptr;
  // Only codes 1–8 copy the source's values. Other kinds keep what writeNewItem gave them.
  if (code >= 1 && code <= 8 && !sourceItem.IsNull()) figure->CopyFrom(sourceItem);
  SetAllSelected(false);
  figure->SetSelected(true);
  RedrawViews();
  return figure;
}

TxmlNode TglCanvas::FigureItem(const TglFigure* figure) const {
  const int8_t code = static_cast<int8_t>(figure->Entry.Get_TypeFigure() & 0xFF);
  const KindInfo* kind = kindOf(code);
  if (!kind) return {};
  const uint32_t id = figure->Entry.Get_Id();
  for (const AnyItem& item : collectionOf(Diagram().ShemaDoc, *kind).Items())
    if (item.Get_Id() == id) return item;
  return {};
}

QString FigureItemTag(int8_t code) {
  const KindInfo* kind = kindOf(code);
  return kind ? QString::fromLatin1(kind->item) : QString();
}

QHash<uint32_t, TglFigure*> TglCanvas::CombineArrowsByMember() {
  // The first element of each Id in the document, then the combine arrows in list order: a member
  // of two goes to the first of the list. One pass each; reading the collection again for every
  // figure made a frame of a large diagram take minutes.
  const DiagramDocument& doc = Diagram().ShemaDoc.Document();
  QHash<uint32_t, QDomElement> elements;
  for (const AnyItem& item : collectionOf(Diagram().ShemaDoc, *kindOf(9)).Items())
    if (!elements.contains(item.Get_Id())) elements.insert(item.Get_Id(), item.Element());
  QHash<uint32_t, TglFigure*> owners;
  for (int i = 0; i < Figures().Count(); ++i) {
    TglFigure* candidate = Figures().GetItem(i);
    if (candidate->GetKindName() != QLatin1String("CombineArrow")) continue;
    const auto element = elements.constFind(candidate->Id());
    if (element == elements.constEnd()) continue;
    const TxmlCombineArrow combine(doc, *element);
    for (const TxmlOneArrows& members : {combine.Get_BeginArrows(), combine.Get_EndArrows()})
      for (const TxmlOneArrow& member : members.Items())
        if (!owners.contains(member.Get_Id())) owners.insert(member.Get_Id(), candidate);
  }
  return owners;
}

TglFigure* TglCanvas::CombineArrowOf(TglFigure* figure) {
  // Anything other than a combine part arrow comes back unchanged. A member arrow with no owner
  // also returns itself.
  if (!figure || figure->GetKindName() != QLatin1String("Arrow") || !figure->IsCombinePart()) return figure;
  const uint32_t id = figure->Id();
  TglFigure* owner = CombineArrowsByMember().value(id);
  if (!owner) return figure;
  // Tells the combine arrow which of its members was hit, before the combine arrow is returned in
  // the member's place.
  owner->SetPickedMember(id);
  return owner;
}

void TglCanvas::DrawFigures(bool pick) {
  // Picking draws in pick colours, so when a player program is set no pick pass draws anything.
  if (pick && Diagram().PlayerProgram) return;
  for (int i = 0; i < Figures().Count(); ++i) {
    TglFigure* figure = Figures().GetItem(i);
    // A figure whose file left out a value it draws with is not drawn: painting runs outside every
    // command, where a conversion error would end the program; the document keeps what it read.
    try {
      if (!figure || figure->IsCombinePart()) continue;
      figure->Draw(pick, LineScale, DrawScale);
    } catch (const ConversionError& e) {
      // Once per figure, not at every paint.
      static QSet<uint32_t> warned;
      const uint32_t id = figure->Id();
      if (!warned.contains(id)) qWarning("Figure %u is not drawn: %s", static_cast<unsigned>(id), e.what());
      warned.insert(id);
    }
  }
}

void TglCanvas::SetAllSelected(bool value) {
  for (int i = 0; i < Figures().Count(); ++i) Figures().GetItem(i)->SetSelected(value);
}

void TglCanvas::MoveSelected(int x, int y) {
  TglFigure* active = ActiveFigure;
  if (!active) return;
  // Offsets in 64 bits: anchors and pointer positions are any 32-bit values.
  const int64_t dx = int64_t(x) - active->AnchorX;
  const int64_t dy = int64_t(y) - active->AnchorY;
  active->MoveTo(x, y, false);
  // A figure bound to an arrow, a combine part or a combine arrow moves alone.
  if (active->IsBoundToArrow() || active->IsCombinePart() ||
      active->GetKindName() == QLatin1String("CombineArrow"))
    return;
  for (int i = 0; i < Figures().Count(); ++i) {
    TglFigure* figure = Figures().GetItem(i);
    if (figure == active || !figure->Selected) continue;
    figure->MoveTo(static_cast<int>(figure->AnchorX + dx), static_cast<int>(figure->AnchorY + dy), false);
  }
}

// Marks every text figure to rebuild and recompile its display lists at the next draw.
void TglCanvas::InvalidateTexts() {
  for (int i = 0; i < Figures().Count(); ++i) {
    TglFigure* figure = Figures().GetItem(i);
    if (figure->GetKindName() == QLatin1String("Text")) {
      figure->RebuildLists = true;
      figure->ListCompiled = false;
    }
  }
}

// Takes the first figure in list order whose pick colour matches the pixel under the pointer.
// Green / 8 gives the handle part, for example green 24 gives part 3, and green 0 means the body.
// A press selects and starts a handle drag or a move. Without a press, only the cursor and status
// text change.
TglFigure* TglCanvas::PickWithPixel(const PickPixel& pixel, int x, int y, TShiftState shift, bool press,
                                    TCursor& cursor) {
  DiagramContext& d = Diagram();
  QString status = QStringLiteral("\"???\"");
  ActiveFigure = nullptr;
  // A hover over nothing keeps the selection, while a press on nothing clears it.
  bool done = !press;
  cursor = crCross;
  const int bpp = d.Views ? d.Views->DisplayBpp() : 32;
  const int green = FloatToInt(pixel.green);
  const uint8_t part = static_cast<uint8_t>(green / 8);

  for (int i = 0; i < Figures().Count(); ++i) {
    TglFigure* figure = Figures().GetItem(i);
    // The hint is set before the colour test for every figure examined, so it ends with the
    // comment of the hit figure or of the last figure in the list.
    if (d.Views) {
      if (d.Views->PanelCursor() == crHandPoint) {
        d.Views->SetHint(figure->GetComment());
      } else if (!d.Views->Hint().isEmpty()) {
        d.Views->SetHint(QString());
      }
    }
    if (!figure->IsPickColour(pixel.red, pixel.green, pixel.blue, bpp)) continue;

    // In attach mode, a plain text that is hit is tied to the current figure's begin or end at the
    // text's stored position.
    if (figure->GetKindName() == QLatin1String("Text") && !figure->IsFramedText() &&
        (d.AttachToBegin || d.AttachToEnd)) {
      const uint32_t textId = figure->Id();
      for (const AnyItem& item : collectionOf(d.ShemaDoc, *kindOf(5)).Items()) {
        if (item.Get_Id() != textId) continue;
        const TxmlPoint position = TxmlText(d.ShemaDoc.Document(), item.Element()).Get_Position();
        const int px = FloatToInt(position.Get_x()), py = FloatToInt(position.Get_y());
        try {
          if (d.AttachToBegin && AttachTextToBegin) AttachTextToBegin(textId, px, py);
          if (d.AttachToEnd && AttachTextToEnd) AttachTextToEnd(textId, px, py);
        } catch (const ConversionError& error) {
          // darw in the options window holds no number: said, and the text is not attached.
          ErrorBox(error.what());
        }
        break;
      }
    }
    TglFigure* found = figure;
    TglFigure* hit = found->GetKindName() == QLatin1String("Arrow") ? CombineArrowOf(found) : found;
    done = true;
    ActiveFigure = hit;
    status = QLatin1Char('"') + hit->GetName() + QLatin1Char('"');
    cursor = crHandPoint;

    const auto beginDrag = [&] {
      // On a combine arrow, a handle with green above 20 drags part-1 on the figure whose colour
      // matched, which then becomes active. Example: green 24 drags part 2.
      if (hit->GetKindName() == QLatin1String("CombineArrow") && pixel.green > 20) {
        found->BeginDrag(static_cast<uint8_t>(part - 1), x, y, shift != 0);
        ActiveFigure = found;
      } else {
        hit->BeginDrag(part, x, y, shift != 0);
      }
    };
    // An unselected figure under a press becomes the selection, or joins it when Ctrl is held,
    // before its drag or move starts.
    if (!hit->Selected && press) {
      if (!(shift & ssCtrl)) SetAllSelected(false);
      hit->SetSelected(true);
      if (pixel.green != 0) {
        EditState |= EditDragHandle;
        beginDrag();
        cursor = crSizeAll;
      } else {
        EditState |= EditMove;
        hit->SetAnchor(x, y);
      }
    } else if (pixel.green != 0) {
      if (press) {
        EditState |= EditDragHandle;
        beginDrag();
      }
      cursor = crSizeAll;
    } else if (press) {
      EditState |= EditMove;
      hit->SetAnchor(x, y);
    }
    break;
  }
  if (!done) SetAllSelected(false);
  if (d.Views)
    d.Views->SetStatusText(0, QStringLiteral("%1 (%2, %3, %4, %5)")
                                  .arg(status)
                                  .arg(pixel.bytes[0])
                                  .arg(pixel.bytes[1])
                                  .arg(pixel.bytes[2])
                                  .arg(pixel.bytes[3]));
  // Attach mode lasts for a single pick, whatever was hit.
  d.AttachToBegin = false;
  d.AttachToEnd = false;
  return ActiveFigure;
}

// ---------------------------------------------------------------------------------------------
// View geometry. The clamps are computed in extended precision: a tenth of the visible width in
// double precision can land one unit below the bound that users see.

int TglCanvas::GetWidthCanvas() const {
  return static_cast<int>(Diagram().ShemaDoc.Get_WidthCanvas());
}
int TglCanvas::GetHeightCanvas() const {
  return static_cast<int>(Diagram().ShemaDoc.Get_HeightCanvas());
}
int TglCanvas::GetDisplaceX() const {
  return Diagram().ShemaDoc.Get_DisplaceX();
}
int TglCanvas::GetDisplaceY() const {
  return Diagram().ShemaDoc.Get_DisplaceY();
}

namespace {

// Rounds toward zero in extended precision before converting.
int truncLong(long double v) {
  return FloatToInt(static_cast<double>(v < 0 ? std::ceil(v) : std::floor(v)));
}

}  // namespace

// The bounds keep the view's centre at least 40% of a visible span from each edge. Example: panel
// 1000 at scale 2 gives visible 500 and lo 200, and a canvas of 2000 gives hi 1800. A value below
// lo is set to lo and returns without a redraw.
void TglCanvas::setDisplace(int v, bool horizontal) {
  const IxmlGLShema& root = Diagram().ShemaDoc;
  const int current = horizontal ? root.Get_DisplaceX() : root.Get_DisplaceY();
  if (current == v) return;
  const DiagramViews* views = Diagram().Views;
  const long double panel = views ? (horizontal ? views->MainPanelWidth() : views->MainPanelHeight()) : 0;
  const long double size = horizontal ? root.Get_WidthCanvas() : root.Get_HeightCanvas();
  const int visible = truncLong(panel / static_cast<long double>(root.Get_Scale()));
  const long double w = visible;
  const int lo = truncLong(w * 0.5L - w * 0.1L);
  const auto set = [&](int value) { horizontal ? root.Set_DisplaceX(value) : root.Set_DisplaceY(value); };
  if (v < lo) {
    set(lo);
    return;
  }
  set(v);
  const int hi = truncLong(size - w * 0.5L + w * 0.1L);
  if (v > hi) set(hi);
  RedrawViews();
}

void TglCanvas::SetDisplaceX(int x) {
  setDisplace(x, true);
}
void TglCanvas::SetDisplaceY(int y) {
  setDisplace(y, false);
}

void TglCanvas::SetZoomScale(float s) {
  const IxmlGLShema& root = Diagram().ShemaDoc;
  if (root.Get_Scale() == s) return;
  root.Set_Scale(s);
  const DiagramViews* views = Diagram().Views;
  const int w = views ? views->MainPanelWidth() : 0;
  const int h = views ? views->MainPanelHeight() : 0;
  // Once the scaled canvas fits in the panel it is centred. Example: a canvas of 1800 at 0.5 is
  // 900 ≤ 1000, so displacement 900 is set, which lies within lo 800 and hi 1000.
  if (truncLong(static_cast<long double>(root.Get_WidthCanvas()) * s) <= w)
    SetDisplaceX(truncLong(root.Get_WidthCanvas() * 0.5L));
  if (truncLong(static_cast<long double>(root.Get_HeightCanvas()) * s) <= h)
    SetDisplaceY(truncLong(root.Get_HeightCanvas() * 0.5L));
  RedrawViews();
}

// Returns the next table entry above s, or s itself at the top. For example, 0.3 gives 0.333.
float TglCanvas::ZoomInStep(float s) {
  for (float z : ZoomTable)
    if (z > s) return z;
  return s;
}

// Returns the next entry below s, or s itself at the bottom. For example, 0.3 gives 0.25.
float TglCanvas::ZoomOutStep(float s) {
  for (auto it = ZoomTable.rbegin(); it != ZoomTable.rend(); ++it)
    if (*it < s) return *it;
  return s;
}

// Centred on the displacement times the scale and half a panel each way. Example: displacement
// (500,300), scale 2 and a 800 x 600 panel give x 600..1400 and y 300..900.
ProjectionBox TglCanvas::GetProjectionBox() const {
  const IxmlGLShema& root = Diagram().ShemaDoc;
  const float s = root.Get_Scale();
  const float cx = static_cast<float>(root.Get_DisplaceX() * s);
  const float cy = static_cast<float>(root.Get_DisplaceY() * s);
  const DiagramViews* views = Diagram().Views;
  const double halfW = (views ? views->MainPanelWidth() : 0) * 0.5;
  const double halfH = (views ? views->MainPanelHeight() : 0) * 0.5;
  return {static_cast<float>(cx - halfW), static_cast<float>(cx + halfW), static_cast<float>(cy - halfH),
          static_cast<float>(cy + halfH)};
}

// ---------------------------------------------------------------------------------------------
// Document operations

void ClearCanvas() {
  TglCanvas* canvas = Diagram().GLCanvas;
  if (!canvas) return;
  // Figures are deselected before the lists are cleared and destroyed.
  for (int i = 0; i < canvas->Figures().Count(); ++i) canvas->Figures().GetItem(i)->SetSelected(false);
  canvas->Clear();
  // The fonts already rendered into the slots stay; only the count starts again.
  if (TglFontTable* fonts = Diagram().Fonts) {
    fonts->Count = 0;
    if (Diagram().Views) Diagram().Views->SetStatusText(3, QStringLiteral("fonts-0"));
  }
}

namespace {

// The largest width or height a window can take (the widget toolkit's limit).
constexpr int64_t kLargestWindowSide = (int64_t{1} << 24) - 1;
// The space the window adds around the canvas on each axis.
constexpr int64_t kCanvasWindowMargin = 50;

}  // namespace

// Sums are taken in 64 bits so a uint32 canvas side plus the margin cannot wrap. A side of
// 16777165 gives 16777215 and is accepted, while one more is refused.
std::optional<QSize> CanvasWindowSize(uint32_t widthCanvas, uint32_t heightCanvas) {
  const int64_t w = int64_t{widthCanvas} + kCanvasWindowMargin;
  const int64_t h = int64_t{heightCanvas} + kCanvasWindowMargin;
  if (w > kLargestWindowSide || h > kLargestWindowSide) return std::nullopt;
  return QSize(static_cast<int>(w), static_cast<int>(h));
}

QString CanvasTooLargeMessage(uint32_t widthCanvas, uint32_t heightCanvas) {
  return QStringLiteral(
             "The canvas of %1 x %2 is larger than the diagram window can show (at most %3 each "
             "way); the window keeps its size")
      .arg(widthCanvas)
      .arg(heightCanvas)
      .arg(kLargestWindowSide - kCanvasWindowMargin);
}

void NewShema() {
  DiagramContext& d = Diagram();
  ClearCanvas();
  // A single 0 in FreeIds means no freed Id is waiting.
  d.FreeIds.assign(1, 0);
  d.ShemaDoc = NewGLShema();
  d.DiagramFolder.clear();
  WriteNewDiagramContent(d.ShemaDoc);
  RedrawViews();
}

namespace {

// The first item of each Id per typed collection; indexing stops at an item whose Id cannot be
// read, so that a lookup beyond it falls back to the item-by-item search (and its error).
std::shared_ptr<QHash<QString, QHash<uint32_t, QDomElement>>> buildOpenIndex(const IxmlGLShema& root) {
  auto index = std::make_shared<QHash<QString, QHash<uint32_t, QDomElement>>>();
  for (int8_t code : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 14}) {
    const KindInfo* kind = kindOf(code);
    const QDomElement collection = root.Element().firstChildElement(QLatin1String(kind->collection));
    QHash<uint32_t, QDomElement>& items = (*index)[QLatin1String(kind->collection)];
    for (QDomElement e = collection.firstChildElement(QLatin1String(kind->item)); !e.isNull();
         e = e.nextSiblingElement(QLatin1String(kind->item))) {
      const QDomElement idElement = e.firstChildElement(QStringLiteral("Id"));
      // A missing or unreadable Id stops this kind's indexing. Later items are then found by
      // CreateFigure's scan.
      if (idElement.isNull()) break;
      uint32_t id = 0;
      try {
        id = ParseDiagramUInt32(idElement.text().toStdString());
      } catch (const ConversionError&) {
        break;
      }
      // Keeps the first element of an Id, the same one the scan would find.
      if (!items.contains(id)) items.insert(id, e);
    }
  }
  return index;
}

// Whether the entry's "Id" already holds the text a write of the Id would leave (the open then
// leaves it as it is without a write per figure).
bool holdsIdText(const IxmlFigure& entry, uint32_t id) {
  const QDomNode text = entry.Element().firstChildElement(QStringLiteral("Id")).firstChild();
  return !text.isNull() && text.isText() && text.nextSibling().isNull() &&
         text.toText().data() == QString::number(id);
}

}  // namespace

QString OpenShema(const QString& fileName, const QString& pictureFolder, const QString& shownName) {
  DiagramContext& d = Diagram();
  // Clears Loading on every exit, including a throw.
  struct LoadingFlag {
    bool& flag;
    ~LoadingFlag() { flag = false; }
  } loading{d.Loading};
  d.Loading = true;
  const IxmlGLShema root = LoadGLShema(fileName);
  if (root.IsNull())
    throw DiagramFileError(QStringLiteral("\"%1\" is not a diagram file")
                               .arg(shownName.isEmpty() ? fileName : shownName)
                               .toStdString());
  // A file refused here leaves the diagram on the canvas as it was.
  if (const QString problem = FigureIdProblem(root); !problem.isEmpty())
    throw DiagramFileError(problem.toStdString());
  // The canvas is cleared only after the file has passed the checks, so a refused file leaves the
  // current diagram in place.
  ClearCanvas();
  d.FreeIds.assign(1, 0);
  const QString repaired = RepairedValuesMessage(RepairDiagramValues(root));
  d.ShemaDoc = root;
  // Pictures are looked up in the given folder, or else in the diagram file's own folder.
  d.DiagramFolder = pictureFolder.isEmpty() ? QFileInfo(fileName).absolutePath() : pictureFolder;
  // The file's scale is handed to RelinkAfterOpen while the document's scale is set to 1 for the
  // figures' creation.
  const float savedScale = root.Get_Scale();
  root.Set_Scale(1.0f);

  TglCanvas* canvas = d.GLCanvas;
  // The index exists only while figures are made. DropIndex removes it at return or on a throw.
  canvas->SetOpenIndex(buildOpenIndex(root));
  struct DropIndex {
    TglCanvas* canvas;
    ~DropIndex() { canvas->SetOpenIndex(nullptr); }
  } dropIndex{canvas};
  for (const IxmlFigure& entry : root.Get_ListFigures().Items()) {
    uint32_t id = entry.Get_Id();
    const int8_t code = static_cast<int8_t>(entry.Get_TypeFigure() & 0xFF);
    std::unique_ptr<TglFigure> figure = canvas->CreateFigure(code, id);
    // An entry with no figure stays in the document but gets no figure on the canvas.
    if (!figure) continue;
    if (!holdsIdText(entry, id)) entry.Set_Id(id);
    figure->RebuildLists = true;
    figure->Entry = entry;
    canvas->Figures().Add(std::move(figure));
  }
  // The lookup covers every figure before relinking starts and is dropped when the function exits.
  canvas->Figures().BuildLookup();
  struct LookupDropped {
    TglListFigures& figures;
    ~LookupDropped() { figures.DropLookup(); }
  } dropLookup{canvas->Figures()};
  // Each step runs over all figures before the next begins, so, for example, every combine arrow's
  // members are linked before any text links are made.
  for (RelinkStep step : {RelinkStep::CombineMembers, RelinkStep::TextLinks, RelinkStep::CrossReferences})
    for (int i = 0; i < canvas->Figures().Count(); ++i)
      canvas->Figures().GetItem(i)->RelinkAfterOpen(step, savedScale);
  RedrawViews();
  return repaired;
}
