#pragma once
// The figure interface: what the canvas, picking and the document operations need of a figure.
// The figure kinds (points, lines and the others) implement it over their typed item in the open
// document; a figure object holds only editing state and the state of its display lists.

#include <QString>
#include <cstdint>

#include "diagram/binding.h"

using TColor = uint32_t;  // 0x00BBGGRR

// Modifier keys and mouse buttons of an input event.
using TShiftState = uint8_t;
enum : TShiftState {
  ssShift = 1,
  ssAlt = 2,
  ssCtrl = 4,
  ssLeft = 8,
  ssRight = 16,
  ssMiddle = 32,
  ssDouble = 64
};

// Pointer shapes the canvas asks for.
using TCursor = int16_t;
constexpr TCursor crDefault = 0;
constexpr TCursor crCross = -3;
constexpr TCursor crHandPoint = -21;
constexpr TCursor crSizeAll = -22;

// The passes by which a freshly opened document links its figures to each other, in this order.
enum class RelinkStep { CombineMembers, TextLinks, CrossReferences };

class TglFigure {
 public:
  TglFigure() = default;
  TglFigure(const TglFigure&) = delete;
  TglFigure& operator=(const TglFigure&) = delete;
  virtual ~TglFigure() = default;

  // The operations every kind implements, in slot order.
  virtual void ApplyCurrentStyle() = 0;
  virtual void StoreCurrentStyle() = 0;
  virtual void BeginCreate(int x, int y) = 0;
  virtual void Draw(bool pick, float lineScale, float drawScale) = 0;
  virtual void DragCreate(int x, int y) = 0;
  virtual void Reserved() = 0;
  virtual void BeginDrag(uint8_t part, int x, int y, bool flag);
  virtual void DragTo(int x, int y, TShiftState shift, bool flag);
  virtual void SetAnchor(int x, int y);
  virtual void MoveTo(int x, int y, bool flag) = 0;

  // The class name ("TglLine"); the kind name drops its "Tgl".
  virtual const char* ClassName() const = 0;
  QString GetKindName() const { return QString::fromLatin1(ClassName() + 3); }
  QString GetName() const { return Entry.Get_Name(); }
  uint32_t Id() const { return Entry.Get_Id(); }

  // What the canvas asks of the kinds that link to others; the plain kinds keep the answers below.
  virtual bool IsCombinePart() const { return false; }   // an arrow drawn by its combine arrow
  virtual bool IsBoundToArrow() const { return false; }  // a text attached to an arrow
  virtual bool IsFramedText() const { return false; }    // a text framed by a rectangle (a bar label)
  virtual void SetPickedMember(uint32_t /*arrowId*/) {}  // a combine arrow reached through a member
  virtual void RelinkAfterOpen(RelinkStep /*step*/, float /*savedScale*/) {}
  // The item's "Comment" (the window's hint over the figure).
  virtual QString GetComment() const = 0;
  // Copies a pasted source item's values into this figure's item; kinds without one keep the
  // values the factory gave them.
  virtual void CopyFrom(const TxmlNode& /*source*/) {}
  // Runs once the factory has built the figure on its item (new or loaded).
  virtual void AfterCreate(bool /*isNew*/, bool /*loading*/) {}

  void SetSelected(bool value);
  // Whether a pixel read back from the pick rendering (channels on a 0-255 scale) is this figure's;
  // displayBpp 16 corrects for 5-bit channels.
  bool IsPickColour(float red, float green, float blue, int displayBpp) const;
  // Low byte of the Id, the part in the next byte.
  int GetPickCode(uint8_t part) const { return static_cast<int>((Id() & 0xFF) | (uint32_t(part) << 8)); }

  bool Selected = false;
  IxmlFigure Entry;
  uint8_t GrabbedPart = 0;
  bool ListCompiled = false;
  bool RebuildLists = false;
  bool Changed = false;
  // Whether the pick list (2*Id) and the view list (2*Id + 1) no longer match the figure: set for
  // both when a draw finds Changed or RebuildLists (which it then clears) and when the selection
  // changes; cleared by compiling the list. Each list is compiled once per change, not per paint.
  bool PickListStale = true;
  bool ViewListStale = true;
  // The Id the lists were compiled under (a replay names them without reading the document).
  uint32_t ListId = 0;
  // What of the view's scale each list was compiled for (for a circle, which rims of the context it
  // calls; for a combine arrow, its disc's number of segments).
  int PickListScaleKey = 0;
  int ViewListScaleKey = 0;
  int32_t AnchorX = 0;
  int32_t AnchorY = 0;
};
