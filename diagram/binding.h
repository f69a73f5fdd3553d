#pragma once
// Typed binding of the diagram file ("GLShema"). The open XML document is the model of a diagram:
// every accessor reads or writes the DOM at once, never caches and never validates. A child that
// an accessor does not find is appended, empty, as the last child of its element ("created on
// first access"), so a file's element order is the order in which the program first touched each
// child. Reading a numeric or Boolean value that is missing or empty fails with ConversionError.
//
// A node handle keeps its document alive (a replaced document lives until the last figure that
// refers to one of its nodes is gone).

#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/util/conversion.h"

// A value element that holds anything but one text node, a file that cannot be read, parsed or
// saved, or a hostile file refused before it is parsed.
class DiagramFileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// An item index outside the collection.
class ListIndexError : public std::out_of_range {
 public:
  explicit ListIndexError(int index);
};

using DiagramDocument = std::shared_ptr<QDomDocument>;

class TxmlNode {
 public:
  TxmlNode() = default;
  TxmlNode(DiagramDocument doc, QDomElement element) : doc_(std::move(doc)), element_(std::move(element)) {}

  bool IsNull() const { return !doc_ || element_.isNull(); }
  explicit operator bool() const { return !IsNull(); }
  const QDomElement& Element() const { return element_; }
  const DiagramDocument& Document() const { return doc_; }
  bool operator==(const TxmlNode& other) const { return element_ == other.element_; }

 protected:
  // The first child element with this tag, appended empty when there is none.
  QDomElement Child(QLatin1String tag) const;
  template <class T>
  T ChildAs(const char* tag) const {
    return T(doc_, Child(QLatin1String(tag)));
  }

  QString ReadText(const char* tag) const;
  void WriteText(const char* tag, const QString& value) const;
  QString ReadAttribute(const char* name) const;
  void WriteAttribute(const char* name, const QString& value) const;

  bool ReadBool(const char* tag) const;
  uint16_t ReadUInt16(const char* tag) const;
  int32_t ReadInt32(const char* tag) const;
  uint32_t ReadUInt32(const char* tag) const;
  float ReadFloat(const char* tag) const;
  void WriteBool(const char* tag, bool value) const;
  void WriteUInt16(const char* tag, uint16_t value) const;
  void WriteInt32(const char* tag, int32_t value) const;
  void WriteUInt32(const char* tag, uint32_t value) const;
  void WriteFloat(const char* tag, float value) const;

  DiagramDocument doc_;
  mutable QDomElement element_;  // a handle: writing through it does not change the handle
};

// Items are the children named with the collection's item tag; other children are left alone and
// not counted.
template <class Item>
class TxmlCollection : public TxmlNode {
 public:
  TxmlCollection() = default;
  TxmlCollection(DiagramDocument doc, QDomElement element, const char* itemTag)
      : TxmlNode(std::move(doc), std::move(element)), itemTag_(QString::fromLatin1(itemTag)) {}

  int GetCount() const {
    int count = 0;
    for (QDomElement e = element_.firstChildElement(itemTag_); !e.isNull();
         e = e.nextSiblingElement(itemTag_))
      ++count;
    return count;
  }
  Item Get_Item(int index) const { return Item(doc_, ItemElement(index)); }
  // Every item in document order, in one pass.
  std::vector<Item> Items() const {
    std::vector<Item> items;
    for (QDomElement e = element_.firstChildElement(itemTag_); !e.isNull();
         e = e.nextSiblingElement(itemTag_))
      items.emplace_back(doc_, e);
    return items;
  }
  Item Add() const {
    QDomElement e = doc_->createElement(itemTag_);
    element_.appendChild(e);
    return Item(doc_, e);
  }
  // Inserts before the child node at that position of the collection element; the number of
  // children appends.
  Item Insert(int index) const {
    const QDomNodeList children = element_.childNodes();
    if (index < 0 || index > children.count()) throw ListIndexError(index);
    QDomElement e = doc_->createElement(itemTag_);
    if (index == children.count()) {
      element_.appendChild(e);
    } else {
      element_.insertBefore(e, children.at(index));
    }
    return Item(doc_, e);
  }
  void Delete(int index) const { element_.removeChild(ItemElement(index)); }
  int Remove(const Item& item) const {
    int index = 0;
    for (QDomElement e = element_.firstChildElement(itemTag_); !e.isNull();
         e = e.nextSiblingElement(itemTag_), ++index) {
      if (e == item.Element()) {
        element_.removeChild(e);
        return index;
      }
    }
    return -1;
  }
  void Clear() const {
    for (QDomElement e = element_.firstChildElement(itemTag_); !e.isNull();) {
      QDomElement next = e.nextSiblingElement(itemTag_);
      element_.removeChild(e);
      e = next;
    }
  }

 private:
  QDomElement ItemElement(int index) const {
    if (index >= 0) {
      int i = 0;
      for (QDomElement e = element_.firstChildElement(itemTag_); !e.isNull();
           e = e.nextSiblingElement(itemTag_), ++i)
        if (i == index) return e;
    }
    throw ListIndexError(index);
  }

  QString itemTag_;
};

#define VLM_DIAGRAM_VALUE(Type, Kind, Name) \
  Type Get_##Name() const {                 \
    return Read##Kind(#Name);               \
  }                                         \
  void Set_##Name(Type value) const {       \
    Write##Kind(#Name, value);              \
  }
#define VLM_DIAGRAM_TEXT(Name)                  \
  QString Get_##Name() const {                  \
    return ReadText(#Name);                     \
  }                                             \
  void Set_##Name(const QString& value) const { \
    WriteText(#Name, value);                    \
  }
#define VLM_DIAGRAM_CHILD(Class, Name) \
  Class Get_##Name() const {           \
    return ChildAs<Class>(#Name);      \
  }
#define VLM_DIAGRAM_NODE(Class) using TxmlNode::TxmlNode;

class TxmlGrid : public TxmlNode {
 public:
  VLM_DIAGRAM_NODE(TxmlGrid)
  VLM_DIAGRAM_VALUE(uint32_t, UInt32, LineEvery)
  VLM_DIAGRAM_VALUE(uint32_t, UInt32, Subdevision)
  VLM_DIAGRAM_VALUE(bool, Bool, Visible)
};

class TxmlPen : public TxmlNode {
 public:
  VLM_DIAGRAM_NODE(TxmlPen)
  VLM_DIAGRAM_VALUE(uint32_t, UInt32, Color)
  VLM_DIAGRAM_VALUE(uint32_t, UInt32, Width)
  VLM_DIAGRAM_VALUE(uint16_t, UInt16, Stripple_Pattern)
  VLM_DIAGRAM_VALUE(int32_t, Int32, Stripple_Factor)
  VLM_DIAGRAM_VALUE(bool, Bool, Visible)
};

class TxmlBrush : public TxmlNode {
 public:
  VLM_DIAGRAM_NODE(TxmlBrush)
  VLM_DIAGRAM_VALUE(uint32_t, UInt32, Color)
  VLM_DIAGRAM_VALUE(uint16_t, UInt16, KTransparent)
};

class TxmlFont : public TxmlNode {
 public:
  VLM_DIAGRAM_NODE(TxmlFont)
  VLM_DIAGRAM_VALUE(uint32_t, UInt32, Color)
  VLM_DIAGRAM_TEXT(Name)
  VLM_DIAGRAM_VALUE(uint16_t, UInt16, Size)
  VLM_DIAGRAM_VALUE(bool, Bool, Bold)
  VLM_DIAGRAM_VALUE(bool, Bool, Italic)
};

class TxmlPlayer : public TxmlNode {
 public:
  VLM_DIAGRAM_NODE(TxmlPlayer)
  VLM_DIAGRAM_VALUE(float, Float, Vmax)
  VLM_DIAGRAM_VALUE(float, Float, Vmin)
  VLM_DIAGRAM_VALUE(float, Float, Cmax)
  VLM_DIAGRAM_VALUE(float, Float, Cmin)
  VLM_DIAGRAM_VALUE(uint32_t, UInt32, Tmax)
  VLM_DIAGRAM_VALUE(uint32_t, UInt32, HV)
  VLM_DIAGRAM_VALUE(uint32_t, UInt32, RC)
  VLM_DIAGRAM_VALUE(uint32_t, UInt32, csec)
  VLM_DIAGRAM_VALUE(float, Float, E)
  VLM_DIAGRAM_TEXT(PBtext)
  VLM_DIAGRAM_VALUE(uint32_t, UInt32, PBx)
  VLM_DIAGRAM_VALUE(uint32_t, UInt32, PBy)
  VLM_DIAGRAM_TEXT(screensize)
};

// The point figure and every point-valued child (of which only "x" and "y" are used).
class TxmlPoint : public TxmlNode {
 public:
  VLM_DIAGRAM_NODE(TxmlPoint)
  VLM_DIAGRAM_VALUE(uint32_t, UInt32, Id)
  VLM_DIAGRAM_CHILD(TxmlPen, Pen)
  VLM_DIAGRAM_VALUE(float, Float, x)
  VLM_DIAGRAM_VALUE(float, Float, y)
  VLM_DIAGRAM_TEXT(Comment)
  VLM_DIAGRAM_TEXT(Reference)
};

class TxmlFigure : public TxmlNode {
 public:
  VLM_DIAGRAM_NODE(TxmlFigure)
  VLM_DIAGRAM_TEXT(Name)
  VLM_DIAGRAM_VALUE(uint32_t, UInt32, Id)
  VLM_DIAGRAM_VALUE(uint32_t, UInt32, TypeFigure)
};

class TxmlLine : public TxmlNode {
 public:
  VLM_DIAGRAM_NODE(TxmlLine)
  VLM_DIAGRAM_VALUE(uint32_t, UInt32, Id)
  VLM_DIAGRAM_CHILD(TxmlPen, Pen)
  VLM_DIAGRAM_CHILD(TxmlPoint, PointBegin)
  VLM_DIAGRAM_CHILD(TxmlPoint, PointEnd)
  VLM_DIAGRAM_VALUE(uint16_t, UInt16, Orientation)
  VLM_DIAGRAM_TEXT(Comment)
  VLM_DIAGRAM_TEXT(Reference)
};

class TxmlProgressBar : public TxmlNode {
 public:
  VLM_DIAGRAM_NODE(TxmlProgressBar)
  VLM_DIAGRAM_VALUE(uint32_t, UInt32, Id)
  VLM_DIAGRAM_CHILD(TxmlPen, Pen)
  VLM_DIAGRAM_CHILD(TxmlPoint, PointBegin)
  VLM_DIAGRAM_CHILD(TxmlPoint, PointProgress)
  VLM_DIAGRAM_CHILD(TxmlPoint, PointEnd)
  VLM_DIAGRAM_VALUE(uint16_t, UInt16, Orientation)
  VLM_DIAGRAM_TEXT(Comment)
  VLM_DIAGRAM_TEXT(Reference)
};

class TxmlCircle : public TxmlNode {
 public:
  VLM_DIAGRAM_NODE(TxmlCircle)
  VLM_DIAGRAM_VALUE(uint32_t, UInt32, Id)
  VLM_DIAGRAM_CHILD(TxmlPen, Pen)
  VLM_DIAGRAM_CHILD(TxmlBrush, Brush)
  VLM_DIAGRAM_CHILD(TxmlPoint, PointCenter)
  VLM_DIAGRAM_CHILD(TxmlPoint, PointRadius)
  VLM_DIAGRAM_TEXT(Comment)
  VLM_DIAGRAM_TEXT(Reference)
};

class TxmlCurveBesje : public TxmlNode {
 public:
  VLM_DIAGRAM_NODE(TxmlCurveBesje)
  VLM_DIAGRAM_VALUE(uint32_t, UInt32, Id)
  VLM_DIAGRAM_CHILD(TxmlPen, Pen)
  VLM_DIAGRAM_CHILD(TxmlPoint, Point1)
  VLM_DIAGRAM_CHILD(TxmlPoint, Point2)
  VLM_DIAGRAM_CHILD(TxmlPoint, Point3)
  VLM_DIAGRAM_CHILD(TxmlPoint, Point4)
  VLM_DIAGRAM_TEXT(Comment)
  VLM_DIAGRAM_TEXT(Reference)
};

class TxmlText : public TxmlNode {
 public:
  VLM_DIAGRAM_NODE(TxmlText)
  VLM_DIAGRAM_VALUE(uint32_t, UInt32, Id)
  VLM_DIAGRAM_CHILD(TxmlPoint, Position)
  VLM_DIAGRAM_TEXT(Caption)
  VLM_DIAGRAM_CHILD(TxmlFont, Font)
  VLM_DIAGRAM_VALUE(int32_t, Int32, Angle)
  VLM_DIAGRAM_TEXT(Comment)
  VLM_DIAGRAM_TEXT(Reference)
};

class TxmlArrow : public TxmlNode {
 public:
  VLM_DIAGRAM_NODE(TxmlArrow)
  VLM_DIAGRAM_VALUE(uint32_t, UInt32, Id)
  VLM_DIAGRAM_CHILD(TxmlPen, Pen)
  VLM_DIAGRAM_CHILD(TxmlBrush, Brush)
  VLM_DIAGRAM_CHILD(TxmlPoint, Point1)
  VLM_DIAGRAM_CHILD(TxmlPoint, Point2)
  VLM_DIAGRAM_CHILD(TxmlPoint, Point3)
  VLM_DIAGRAM_CHILD(TxmlPoint, Point4)
  VLM_DIAGRAM_VALUE(int32_t, Int32, Height)
  VLM_DIAGRAM_VALUE(uint32_t, UInt32, IdText1)
  VLM_DIAGRAM_VALUE(uint32_t, UInt32, IdText2)
  VLM_DIAGRAM_VALUE(bool, Bool, HasHead)
  VLM_DIAGRAM_VALUE(bool, Bool, IsCombinePart)
  VLM_DIAGRAM_TEXT(Comment)
  VLM_DIAGRAM_TEXT(Reference)
};

class TxmlOneArrow : public TxmlNode {
 public:
  VLM_DIAGRAM_NODE(TxmlOneArrow)
  VLM_DIAGRAM_VALUE(uint32_t, UInt32, Id)
};

class TxmlOneArrows : public TxmlCollection<TxmlOneArrow> {
 public:
  TxmlOneArrows() = default;
  TxmlOneArrows(DiagramDocument doc, QDomElement e)
      : TxmlCollection(std::move(doc), std::move(e), "OneArrow") {}
};

class TxmlCombineArrow : public TxmlNode {
 public:
  VLM_DIAGRAM_NODE(TxmlCombineArrow)
  VLM_DIAGRAM_VALUE(uint32_t, UInt32, Id)
  VLM_DIAGRAM_CHILD(TxmlPen, Pen)
  VLM_DIAGRAM_CHILD(TxmlBrush, Brush)
  VLM_DIAGRAM_VALUE(int32_t, Int32, Height)
  VLM_DIAGRAM_CHILD(TxmlPoint, LinePoint1)
  VLM_DIAGRAM_CHILD(TxmlPoint, LinePoint2)
  VLM_DIAGRAM_CHILD(TxmlOneArrows, BeginArrows)
  VLM_DIAGRAM_CHILD(TxmlOneArrows, EndArrows)
  VLM_DIAGRAM_TEXT(Comment)
  VLM_DIAGRAM_TEXT(Reference)
};

class TxmlRectangle : public TxmlNode {
 public:
  VLM_DIAGRAM_NODE(TxmlRectangle)
  VLM_DIAGRAM_VALUE(uint32_t, UInt32, Id)
  VLM_DIAGRAM_CHILD(TxmlPen, Pen)
  VLM_DIAGRAM_CHILD(TxmlBrush, Brush)
  VLM_DIAGRAM_CHILD(TxmlPoint, Point1)
  VLM_DIAGRAM_CHILD(TxmlPoint, Point2)
  VLM_DIAGRAM_TEXT(Comment)
  VLM_DIAGRAM_TEXT(Reference)
  VLM_DIAGRAM_VALUE(uint32_t, UInt32, IdText)
};

class TxmlEllipse : public TxmlNode {
 public:
  VLM_DIAGRAM_NODE(TxmlEllipse)
  VLM_DIAGRAM_VALUE(uint32_t, UInt32, Id)
  VLM_DIAGRAM_CHILD(TxmlPen, Pen)
  VLM_DIAGRAM_CHILD(TxmlBrush, Brush)
  VLM_DIAGRAM_CHILD(TxmlPoint, Point1)
  VLM_DIAGRAM_CHILD(TxmlPoint, Point2)
  VLM_DIAGRAM_TEXT(Comment)
  VLM_DIAGRAM_TEXT(Reference)
};

class TxmlBmp : public TxmlNode {
 public:
  VLM_DIAGRAM_NODE(TxmlBmp)
  VLM_DIAGRAM_VALUE(uint32_t, UInt32, Id)
  VLM_DIAGRAM_CHILD(TxmlPen, Pen)
  VLM_DIAGRAM_CHILD(TxmlBrush, Brush)
  VLM_DIAGRAM_CHILD(TxmlPoint, Point)
  VLM_DIAGRAM_TEXT(Comment)
  VLM_DIAGRAM_TEXT(Reference)
  VLM_DIAGRAM_TEXT(Path)
  VLM_DIAGRAM_VALUE(int32_t, Int32, BmpH)
  VLM_DIAGRAM_VALUE(int32_t, Int32, BmpW)
  VLM_DIAGRAM_VALUE(int32_t, Int32, Orientation)
};

#define VLM_DIAGRAM_COLLECTION(Class, Item, ItemTag)                                                     \
  class Class : public TxmlCollection<Item> {                                                            \
   public:                                                                                               \
    Class() = default;                                                                                   \
    Class(DiagramDocument doc, QDomElement e) : TxmlCollection(std::move(doc), std::move(e), ItemTag) {} \
  };

VLM_DIAGRAM_COLLECTION(TxmlListFigures, TxmlFigure, "Figure")
VLM_DIAGRAM_COLLECTION(TxmlPoints, TxmlPoint, "Point")
VLM_DIAGRAM_COLLECTION(TxmlLines, TxmlLine, "Line")
VLM_DIAGRAM_COLLECTION(TxmlProgressBars, TxmlProgressBar, "ProgressBar")
VLM_DIAGRAM_COLLECTION(TxmlCircles, TxmlCircle, "Circle")
VLM_DIAGRAM_COLLECTION(TxmlCurvesBesje, TxmlCurveBesje, "CurveBesje")
VLM_DIAGRAM_COLLECTION(TxmlTexts, TxmlText, "Text")
VLM_DIAGRAM_COLLECTION(TxmlArrows, TxmlArrow, "Arrow")
VLM_DIAGRAM_COLLECTION(TxmlCombineArrows, TxmlCombineArrow, "CombineArrow")
VLM_DIAGRAM_COLLECTION(TxmlRectangles, TxmlRectangle, "Rectangle")
VLM_DIAGRAM_COLLECTION(TxmlEllipses, TxmlEllipse, "Ellipse")
VLM_DIAGRAM_COLLECTION(TxmlBmps, TxmlBmp, "Bmp")

class TxmlGLShema : public TxmlNode {
 public:
  VLM_DIAGRAM_NODE(TxmlGLShema)
  QString Get_Name() const { return ReadAttribute("Name"); }
  QString Get_Version() const { return ReadAttribute("Version"); }
  VLM_DIAGRAM_VALUE(uint32_t, UInt32, WidthCanvas)
  VLM_DIAGRAM_VALUE(uint32_t, UInt32, HeightCanvas)
  VLM_DIAGRAM_VALUE(int32_t, Int32, DisplaceX)
  VLM_DIAGRAM_VALUE(int32_t, Int32, DisplaceY)
  VLM_DIAGRAM_VALUE(float, Float, Scale)
  VLM_DIAGRAM_TEXT(Caption)
  VLM_DIAGRAM_VALUE(float, Float, h0)
  VLM_DIAGRAM_VALUE(float, Float, h1)
  VLM_DIAGRAM_VALUE(float, Float, r0)
  VLM_DIAGRAM_VALUE(float, Float, r1)
  VLM_DIAGRAM_VALUE(float, Float, angle0)
  VLM_DIAGRAM_VALUE(float, Float, angle1)
  VLM_DIAGRAM_CHILD(TxmlGrid, Grid)
  VLM_DIAGRAM_CHILD(TxmlPen, CurPen)
  VLM_DIAGRAM_CHILD(TxmlBrush, CurBrush)
  VLM_DIAGRAM_CHILD(TxmlFont, CurFont)
  VLM_DIAGRAM_CHILD(TxmlListFigures, ListFigures)
  VLM_DIAGRAM_CHILD(TxmlPoints, Points)
  VLM_DIAGRAM_CHILD(TxmlLines, Lines)
  VLM_DIAGRAM_CHILD(TxmlProgressBars, ProgressBars)
  VLM_DIAGRAM_CHILD(TxmlCircles, Circles)
  VLM_DIAGRAM_CHILD(TxmlCurvesBesje, CurvesBesje)
  VLM_DIAGRAM_CHILD(TxmlTexts, Texts)
  VLM_DIAGRAM_CHILD(TxmlArrows, Arrows)
  VLM_DIAGRAM_CHILD(TxmlCombineArrows, CombineArrows)
  VLM_DIAGRAM_CHILD(TxmlRectangles, Rectangles)
  VLM_DIAGRAM_CHILD(TxmlEllipses, Ellipses)
  VLM_DIAGRAM_CHILD(TxmlBmps, Bmps)
  VLM_DIAGRAM_CHILD(TxmlPlayer, Player)
  void Set_Name(const QString& value) const { WriteAttribute("Name", value); }
  void Set_Version(const QString& value) const { WriteAttribute("Version", value); }
};

// The open document is reached through its root; the interface names are the handles themselves.
using IxmlGLShema = TxmlGLShema;
using IxmlGrid = TxmlGrid;
using IxmlPen = TxmlPen;
using IxmlBrush = TxmlBrush;
using IxmlFont = TxmlFont;
using IxmlPlayer = TxmlPlayer;
using IxmlListFigures = TxmlListFigures;
using IxmlFigure = TxmlFigure;
using IxmlPoints = TxmlPoints;
using IxmlPoint = TxmlPoint;
using IxmlLines = TxmlLines;
using IxmlLine = TxmlLine;
using IxmlProgressBars = TxmlProgressBars;
using IxmlProgressBar = TxmlProgressBar;
using IxmlCircles = TxmlCircles;
using IxmlCircle = TxmlCircle;
using IxmlCurvesBesje = TxmlCurvesBesje;
using IxmlCurveBesje = TxmlCurveBesje;
using IxmlTexts = TxmlTexts;
using IxmlText = TxmlText;
using IxmlArrows = TxmlArrows;
using IxmlArrow = TxmlArrow;
using IxmlCombineArrows = TxmlCombineArrows;
using IxmlCombineArrow = TxmlCombineArrow;
using IxmlOneArrows = TxmlOneArrows;
using IxmlOneArrow = TxmlOneArrow;
using IxmlRectangles = TxmlRectangles;
using IxmlRectangle = TxmlRectangle;
using IxmlEllipses = TxmlEllipses;
using IxmlEllipse = TxmlEllipse;
using IxmlBmps = TxmlBmps;
using IxmlBmp = TxmlBmp;

// Limits a file must keep to be parsed at all: far beyond any diagram the editor makes, they keep a
// hostile file from exhausting memory or the stack.
struct DiagramFileLimits {
  qint64 maxBytes = 256 * 1024 * 1024;
  int maxDepth = 64;
  qint64 maxElements = 1000000;
  int maxAttributes = 64;
  // Characters of one element's text. A caption is drawn glyph by glyph into the display lists,
  // some kilobytes a character: 64 Ki characters are wider than any canvas and cost some hundred
  // megabytes to draw; comments and references are typed into small memos.
  qint64 maxTextLength = 65536;
};

// A value's text as the value readers take it (UTF-8); a short ASCII text, as numbers are, is made
// without a heap copy.
std::string DiagramValueText(QStringView text);

// A new, empty document: declaration version "1.0" and the root "GLShema", nothing else.
IxmlGLShema NewGLShema();
// Reads the whole file in one pass; whitespace-only text is dropped. Throws DiagramFileError
// with the parser's message (or the limit that was exceeded); a root other than "GLShema" gives a
// null handle.
IxmlGLShema LoadGLShema(const QString& fileName, const DiagramFileLimits& limits = {});
IxmlGLShema LoadGLShemaFromBytes(const QByteArray& bytes, const DiagramFileLimits& limits = {});
// The line of the file on which an element of a document read by the functions above started; -1
// for an element the program added. Asked about the elements as read (the open's checks): an
// element added later may take the place of one removed and answer with its line.
int ReadLineNumber(const DiagramDocument& doc, const QDomNode& node);
// The document that owns the root, as the writer writes it (no indentation).
QByteArray GLShemaBytes(const IxmlGLShema& root);
// What the user made, for telling whether it changed: the page as the writer writes it, less the
// view's scroll position and zoom (the page's "DisplaceX", "DisplaceY" and "Scale") and every element
// that holds nothing (a read of a missing value appends it empty).
QByteArray GLShemaWorkBytes(const IxmlGLShema& root);
// A digest of those bytes, made without holding them: equal for equal work.
QByteArray GLShemaWorkDigest(const IxmlGLShema& root);
// One element with its content, as the writer writes it.
QByteArray GLShemaNodeBytes(const TxmlNode& node);
// Writes the whole document; the file is replaced only when the write succeeded.
void SaveGLShema(const IxmlGLShema& root, const QString& fileName);

// Writes the content of a new diagram in its fixed order (the editor's new-diagram command).
void WriteNewDiagramContent(const IxmlGLShema& root);
// Before a save: every zero player setting (and an empty text) back to its new-diagram value;
// a missing "Player" gets the defaults.
void FillPlayerDefaults(const IxmlGLShema& root);
// Every "Player" value that is missing or holds nothing gets its new-diagram value (a missing
// "Player" gets them all); the values it holds stay.
void FillMissingPlayerValues(const IxmlGLShema& root);
