#pragma once
// The canvas: the figure objects of the open diagram in one owning list (the order of creation and
// of drawing), the figure factory and the Ids, the per-view state shared by drawing and picking,
// and the view geometry (scrolling, zoom, projection) over the open document.

#include <QHash>
#include <QSize>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "diagram/binding.h"
#include "diagram/diagram_context.h"
#include "diagram/figure.h"

// An owning list of figures: removing a figure destroys it; clearing destroys from last to first.
class TglListFigures {
 public:
  int Add(std::unique_ptr<TglFigure> figure);
  TglFigure* GetItem(int index) const;  // ListIndexError outside 0..Count()-1
  int Count() const { return static_cast<int>(items_.size()); }
  int IndexOf(const TglFigure* figure) const;
  void Delete(int index);
  void Remove(TglFigure* figure);
  void Clear();
  ~TglListFigures() { Clear(); }
  // The largest entry Id of the figures (0 for none). Each figure's Id is read once, at the first
  // call after it was added, and a removal has all read again: adding figures one by one stays
  // linear in their number.
  uint32_t MaxEntryId() const;
  // The first figure of the kind ("Arrow", as GetKindName gives it) with that Id; null when none.
  TglFigure* FindFirst(const char* kindName, uint32_t id) const;
  // While the open links its figures to each other, FindFirst and IndexOf answer from a table made
  // once instead of a scan per link, which made opening quadratic in the number of figures. Any
  // change to the list drops the table; the lookups then scan again.
  void BuildLookup();
  void DropLookup();
  // While the lookup stands, a table that a kind makes once from the whole list for all its figures
  // (the texts' links to the arrows and rectangles naming them), under a name of the kind's; null
  // when none was kept or no lookup stands. Kept tables go with the lookup.
  std::shared_ptr<const void> LookupTable(const std::string& name) const;
  void KeepLookupTable(const std::string& name, std::shared_ptr<const void> table) const;

 private:
  struct Lookup {
    std::unordered_map<std::string, std::unordered_map<uint32_t, int>> firstByKind;
    std::unordered_map<const TglFigure*, int> positions;
    std::unordered_map<std::string, std::shared_ptr<const void>> tables;
  };
  std::vector<std::unique_ptr<TglFigure>> items_;
  std::unique_ptr<Lookup> lookup_;
  mutable size_t idsRead_ = 0;
  mutable uint32_t maxId_ = 0;
};

// The figure class of a kind code, built on its typed item; the GL layer and the editor register
// the kinds they implement.
using FigureMaker = std::function<std::unique_ptr<TglFigure>(const TxmlNode& item, int8_t code)>;
void RegisterFigureKind(int8_t code, FigureMaker maker);

// What the linking kinds (arrows, combine arrows) lend the canvas: attaching a picked text to the
// combine arrows being edited, and deleting a figure together with the figures linked to it. The
// canvas's members call the registered operations.
struct LinkedFigureOperations {
  std::function<void(uint32_t textId, int x, int y)> attachTextToBegin;
  std::function<void(uint32_t textId, int x, int y)> attachTextToEnd;
  std::function<void(TglFigure* figure)> deleteWithLinks;
};
void RegisterLinkedFigureOperations(LinkedFigureOperations operations);

// The item element's tag of a kind code ("Arrow"); empty for codes that name no kind.
QString FigureItemTag(int8_t code);

// The 31 zoom steps in rising order.
extern const std::array<float, 31> ZoomTable;

// The orthographic box of the main view: left, right, bottom, top (near 1, far -1).
struct ProjectionBox {
  float left = 0, right = 0, bottom = 0, top = 0;
};

class TglCanvas {
 public:
  TglCanvas();
  ~TglCanvas();

  // Figures and Ids.
  uint32_t NextFigureId() const;
  // Id 0 asks for a new figure with a new item (the new Id comes back); another Id for the figure
  // of the first item with that Id. The figure is not put into the list.
  std::unique_ptr<TglFigure> CreateFigure(int8_t code, uint32_t& id);
  TglFigure* AddFigure(int8_t code);
  void RemoveFigureNode(const IxmlFigure& entry);
  // The plain part of the Delete key: the Id is freed for reuse, the figure destroyed, its item and
  // its entry removed.
  void DeleteFigure(TglFigure* figure);
  // A new figure of the source's kind with the source's values, shifted by the paste offset.
  TglFigure* PasteFigure(TglFigure* source);
  // The same from a source item of the kind code (which may live in another document); kinds
  // whose values are not copied get a plain new figure. Null when the kind has no figure class.
  TglFigure* PasteFigureFrom(int8_t code, const TxmlNode& sourceItem);
  // The item of a figure in the open document (null when it has none).
  TxmlNode FigureItem(const TglFigure* figure) const;
  TglFigure* CombineArrowOf(TglFigure* figure);
  // Every member arrow's Id with the combine arrow CombineArrowOf gives for it, in one pass over the
  // document: callers that look up many arrows (a player's frame) take this once.
  QHash<uint32_t, TglFigure*> CombineArrowsByMember();

  // Operations on all figures.
  void DrawFigures(bool pick);
  void SetAllSelected(bool value);
  void MoveSelected(int x, int y);
  void InvalidateTexts();
  void InitBezierTables();

  // Picking: the pick rendering's pixel at the panel point (y from the bottom) is read by the GL
  // layer (defined in diagram/gl); the decision over a pixel read is PickWithPixel.
  TglFigure* PickFigure(int px, int py, int x, int y, TShiftState shift, bool press, TCursor& cursor);
  TglFigure* PickWithPixel(const PickPixel& pixel, int x, int y, TShiftState shift, bool press,
                           TCursor& cursor);
  // Attaching a picked free text to the begin or end handle of the combine arrow being edited.
  std::function<void(uint32_t textId, int x, int y)> AttachTextToBegin;
  std::function<void(uint32_t textId, int x, int y)> AttachTextToEnd;
  // One step of the Delete key on a selected figure: the figure, or first a figure linked to it
  // (an arrow naming a text, a combine arrow's members); without linking kinds, DeleteFigure.
  std::function<void(TglFigure* figure)> DeleteWithLinks;

  // View geometry over the open document and the main panel.
  int GetWidthCanvas() const;
  int GetHeightCanvas() const;
  int GetDisplaceX() const;
  int GetDisplaceY() const;
  void SetDisplaceX(int x);
  void SetDisplaceY(int y);
  void SetZoomScale(float s);
  static float ZoomInStep(float s);
  static float ZoomOutStep(float s);
  ProjectionBox GetProjectionBox() const;
  void SetProjection() const;  // glOrtho of GetProjectionBox (defined in diagram/gl)

  // A bar of w by h standing on (x, y), filled with the colour, with the caption as its label
  // centred below it; a label wider than the bar moves x right by half the excess. Returns the
  // label's width (defined in diagram/gl with the text figure).
  int AddTextBox(int& x, int y, int w, int h, const QString& caption, TColor colour);

  TglListFigures& Figures() const { return *FigureLists[0]; }
  // Empties both lists (destroying the figures) and starts list 0 anew.
  void Clear();

  TColor BackgroundColor = 0xFFFFFF;
  float DrawScale = 0;
  float NavScale = 0;
  float LineScale = 0;
  void* CurPanel = nullptr;
  TglFigure* ActiveFigure = nullptr;
  double Bernstein[4][130] = {};
  std::unique_ptr<TglListFigures> FigureLists[2];
  uint8_t CurTool = 0;
  uint8_t EditState = 0;  // bit n set: member n of {0 select, 1 handle drag, 2 move, 3 create}
  int32_t ArrowSegments = 0;
  int32_t ArrowStep = 0;
  bool MainView = true;

  // While a document is opened, the first item of each Id per collection, so that linking the
  // figure list stays linear in the file's size.
  void SetOpenIndex(std::shared_ptr<const QHash<QString, QHash<uint32_t, QDomElement>>> index) {
    openIndex_ = std::move(index);
  }

 private:
  void setDisplace(int v, bool horizontal);
  std::shared_ptr<const QHash<QString, QHash<uint32_t, QDomElement>>> openIndex_;
};

constexpr uint8_t EditSelect = 1 << 0;
constexpr uint8_t EditDragHandle = 1 << 1;
constexpr uint8_t EditMove = 1 << 2;
constexpr uint8_t EditCreate = 1 << 3;

// The diagram window's size for a canvas: the canvas plus a margin of 50 each way, summed in 64
// bits; nothing when that exceeds the largest size a window can take.
std::optional<QSize> CanvasWindowSize(uint32_t widthCanvas, uint32_t heightCanvas);
QString CanvasTooLargeMessage(uint32_t widthCanvas, uint32_t heightCanvas);

// The editor's document operations on the context's canvas.
void ClearCanvas();
// A new document with the content of a new diagram; the canvas emptied and the freed Ids reset.
void NewShema();
// Loads the file, opens it at scale 1, builds a figure per entry of the figure list and relinks
// the figures; errors of the load reach the caller with the canvas already emptied. Values that do
// not convert are replaced by defaults first; the message naming them comes back (empty if none).
// Pictures are looked up beside pictureFolder when given (a working copy kept elsewhere), else
// beside the file. A file that is not a diagram is refused under shownName when given (the user's
// file of a working copy), else under its own name.
QString OpenShema(const QString& fileName, const QString& pictureFolder = QString(),
                  const QString& shownName = QString());
