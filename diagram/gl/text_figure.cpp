#include "diagram/gl/text_figure.h"

#include <GL/gl.h>

#include <QHash>
#include <QSet>
#include <QVector>
#include <cstring>
#include <memory>
#include <string>

#include "diagram/canvas.h"
#include "diagram/font_slots.h"
#include "diagram/gl/figure_gl.h"
#include "diagram/gl/font_cache.h"
#include "diagram/gl/gl_routines.h"
#include "diagram/gl/shapes.h"
#include "platform/numeric.h"

std::function<void(TglFigure& arrow)> PlaceArrowTexts;

namespace {

ScaledTexts* scaledTexts = nullptr;

const IxmlGLShema& doc() {
  return Diagram().ShemaDoc;
}

void copyFont(const TxmlFont& from, const TxmlFont& to) {
  to.Set_Color(from.Get_Color());
  to.Set_Name(from.Get_Name());
  to.Set_Size(from.Get_Size());
  to.Set_Bold(from.Get_Bold());
  to.Set_Italic(from.Get_Italic());
}

double frameMargin() {
  const std::function<double()>& source = Diagram().DText;
  return source ? source() : 1.0;
}

// The figure at a 1-based list position when it is of the kind; null otherwise.
TglFigure* figureAt(int position, const char* kind) {
  const TglCanvas* canvas = Diagram().GLCanvas;
  if (!canvas || position <= 0 || position > canvas->Figures().Count()) return nullptr;
  TglFigure* figure = canvas->Figures().GetItem(position - 1);
  return figure->GetKindName() == QLatin1String(kind) ? figure : nullptr;
}

// 1 + the list position of the first figure of the kind with that Id; 0 when there is none.
int positionOf(const char* kind, int id) {
  const TglCanvas* canvas = Diagram().GLCanvas;
  if (!canvas || id <= 0) return 0;
  return 1 + canvas->Figures().IndexOf(canvas->Figures().FindFirst(kind, uint32_t(id)));
}

void showFontCount(const TglFontTable& fonts) {
  if (DiagramViews* views = Diagram().Views)
    views->SetStatusText(3, QStringLiteral("fonts-%1").arg(fonts.InUse()));
}

}  // namespace

void TglText::ApplyCurrentStyle() {
  copyFont(doc().Get_CurFont(), Node.Get_Font());
}

void TglText::StoreCurrentStyle() {
  copyFont(Node.Get_Font(), doc().Get_CurFont());
}

void TglText::BeginCreate(int x, int y) {
  Node.Get_Position().Set_x(float(x));
  Node.Get_Position().Set_y(float(y));
  Node.Set_Caption(kNewTextCaption);
  ApplyCurrentStyle();
}

void TglText::AfterCreate(bool isNew, bool loading) {
  if (isNew && !loading) {
    ApplyCurrentStyle();
    Node.Set_Caption(kNewTextCaption);
  }
  SetupFont(false);
  ArrowId = ArrowIndex = RectId = RectIndex = CircleIndex = -1;
}

void TglText::Draw(bool pick, float, float) {
  if (Selected) StoreCurrentStyle();
  const TglCanvas* canvas = Diagram().GLCanvas;
  const GLuint viewList = 2u * Id() + 1u;
  if (canvas && canvas->MainView && !pick) {
    // The colour is set outside the list, so a replay takes the current one.
    SetColorAlpha(Node.Get_Font().Get_Color(), 100);
    if (DrawingWithoutLists()) {
      // Glyph bitmaps do not reach a vector file; the export writes the caption as text.
    } else if (scaledTexts) {
      scaledTexts->Note(*this);
    } else if (Selected || RebuildLists || Changed || ViewListStale) {
      RebuildLists = false;
      ListCompiled = true;
      Changed = false;
      ViewListStale = false;
      glNewList(viewList, GL_COMPILE_AND_EXECUTE);
      const TxmlPoint position = Node.Get_Position();
      glRasterPos2f(float(FloatToInt(position.Get_x())), float(FloatToInt(position.Get_y())));
      if (const auto* fonts = dynamic_cast<const TglFont*>(Diagram().Fonts))
        fonts->Render(FontSlot, Node.Get_Caption());
      glEndList();
    } else {
      glCallList(viewList);
    }
  }
  if (!Selected && !pick) return;
  // The outline: filled in the pick colour when picking, a dark green frame otherwise.
  SetLineWidth(1);
  if (pick) {
    SetPickColor(Id(), 0);
  } else {
    SetColorAlpha(0x008000, 100);
  }
  const FPoint position{Node.Get_Position().Get_x(), Node.Get_Position().Get_y()};
  glPushMatrix();
  glTranslatef(position.x, position.y, 0);
  if (!pick) glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  glRectf(0, float(-ExtentHeight * 0.5), float(ExtentWidth), float(ExtentHeight));
  Frame = TextFrameOf(position, ExtentWidth, ExtentHeight, frameMargin());
  if (!pick) glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glPopMatrix();
}

void ScaledTexts::Prepare(const TglFontTable& view, const QString& fontsDir, unsigned resolution) {
  fonts_.MirrorAt(view, fontsDir, resolution);
  noted_.clear();
}

void ScaledTexts::Note(const TglText& text) {
  const TxmlPoint position = text.Node.Get_Position();
  const TColor c = text.Node.Get_Font().Get_Color();  // 0x00BBGGRR
  noted_.push_back({text.Node.Get_Caption(), text.FontSlot, FloatToInt(position.Get_x()),
                    FloatToInt(position.Get_y()), (c & 0xFFu) << 16 | (c & 0xFF00u) | (c >> 16 & 0xFFu)});
}

void ScaledTexts::Write(std::vector<uint32_t>& pixels, int width, int height, double canvasWidth,
                        double canvasHeight) {
  GlyphPixels target;
  target.pixels = pixels.data();
  target.width = width;
  target.height = height;
  for (const Noted& text : noted_) {
    // Where the view's raster position of the text would fall in the picture.
    target.x = text.x * width / canvasWidth;
    target.y = text.y * height / canvasHeight;
    target.colour = text.colour;
    if (target.x >= 0 && target.x < width && target.y >= 0 && target.y < height)
      fonts_.RenderInto(text.slot, text.caption, target);
  }
  noted_.clear();
}

ScopedScaledTexts::ScopedScaledTexts(ScaledTexts& texts) : previous_(scaledTexts) {
  scaledTexts = &texts;
}

ScopedScaledTexts::~ScopedScaledTexts() {
  scaledTexts = previous_;
}

void TglText::MoveTo(int x, int y, bool flag) {
  const int64_t dx = int64_t(x) - AnchorX, dy = int64_t(y) - AnchorY;
  const TxmlPoint position = Node.Get_Position();
  position.Set_x(ShiftedBy(position.Get_x(), dx));
  position.Set_y(ShiftedBy(position.Get_y(), dy));
  if (!flag) PlaceAtArrow();
  TglFigure::SetAnchor(x, y);
  RedrawViews();
}

void TglText::PlaceAtArrow() {
  if (ArrowId <= 0) {
    ArrowIndex = -1;
    return;
  }
  if (TglFigure* arrow = figureAt(ArrowIndex, "Arrow"); arrow && PlaceArrowTexts) PlaceArrowTexts(*arrow);
}

void TglText::UpdateExtent() {
  const TglFontTable* fonts = Diagram().Fonts;
  const double scale = doc().Get_Scale();
  if (!fonts) {
    ExtentHeight = ExtentWidth = 0;
    return;
  }
  ExtentHeight = FloatToInt(fonts->FontHeight(FontSlot) / scale);
  ExtentWidth = FloatToInt(fonts->TextWidth(FontSlot, Node.Get_Caption()) / scale);
}

void TglText::SetupFont(bool rebuild) {
  TglFontTable* fonts = Diagram().Fonts;
  if (!fonts) return;
  const TxmlFont font = Node.Get_Font();
  const double sizeKey = double(font.Get_Size()) * double(doc().Get_Scale());
  if (rebuild) {
    if (FontSlot >= 0 && FontSlot < TglFontTable::kSlots) {
      fonts->SelectFont(QString(), sizeKey, FontSlot, true);
      fonts->Entries[size_t(FontSlot)].Size = sizeKey;
    }
    return;
  }

  // The face's full names, the one of the text's style, and its file.
  FontCatalogue& catalogue = CurrentFontCatalogue();
  const FontStyleNames styles = CollectStyleNames(catalogue.FullNames(font.Get_Name()));
  const FontNameChoice choice = ChooseFontName(styles, font.Get_Bold(), font.Get_Italic());
  QString file = catalogue.FileOf(choice.name);
  if (file.isEmpty()) {
    if (styles.cyrillicSeen)
      if (const QString f = catalogue.FileOf(choice.latin); !f.isEmpty()) file = f;
    if (styles.latinSeen)
      if (const QString f = catalogue.FileOf(choice.cyrillic); !f.isEmpty()) file = f;
  }
  const QString fontsDir =
      dynamic_cast<const TglFont*>(fonts) ? static_cast<const TglFont*>(fonts)->FontsDir : QString();

  // The slot: shared with the texts of the same file and size; the old one freed when this text
  // was its last user.
  const int found = fonts->FindSlot(file, sizeKey);
  if (FontSlot >= 0 && FontSlot < TglFontTable::kSlots && FontSlot != found) {
    bool shared = false;
    if (const TglCanvas* canvas = Diagram().GLCanvas)
      for (int i = 0; i < canvas->Figures().Count() && !shared; ++i) {
        const auto* other = dynamic_cast<const TglText*>(canvas->Figures().GetItem(i));
        shared = other && other != this && other->FontSlot == FontSlot;
      }
    if (!shared) fonts->Entries[size_t(FontSlot)].Name = kDeletedFontSlot;
  }
  if (found < 0) {
    const int slot = fonts->TakeSlot();
    // With all 50 slots taken the text has no font: it draws nothing and measures 0.
    FontSlot = slot;
    if (slot >= 0) {
      fonts->SelectFont(fontsDir + file, sizeKey, slot, false);
      fonts->Entries[size_t(slot)] = {file, sizeKey};
      showFontCount(*fonts);
    }
  } else {
    FontSlot = found;
  }
  UpdateExtent();
  if (auto* rectangle = dynamic_cast<TglRectangle*>(figureAt(RectIndex, "Rectangle"))) {
    const FPoint p =
        TextPositionInRect({rectangle->Node.Get_Point1().Get_x(), rectangle->Node.Get_Point1().Get_y()},
                           {rectangle->Node.Get_Point2().Get_x(), rectangle->Node.Get_Point2().Get_y()},
                           ExtentWidth, ExtentHeight, BoxMargin);
    Node.Get_Position().Set_x(p.x);
    Node.Get_Position().Set_y(p.y);
  }
  RedrawViews();
}

void TglText::CopyFrom(const TxmlNode& source) {
  const TxmlText from(source.Document(), source.Element());
  Node.Get_Position().Set_x(from.Get_Position().Get_x());
  Node.Get_Position().Set_y(from.Get_Position().Get_y());
  Node.Set_Caption(from.Get_Caption());
  copyFont(from.Get_Font(), Node.Get_Font());
  ApplyPasteShift(*this);
}

namespace {

// For each text Id, the first arrow and the first rectangle of the figure list that name it in the
// document (an arrow's IdText1 or IdText2, a rectangle's IdText).
struct TextLinkTable {
  QHash<uint32_t, uint32_t> arrow, rectangle;
};

// Made once for all the texts of an open: a scan of the document and the list per text made opening
// a large network quadratic in its figures.
std::shared_ptr<const TextLinkTable> makeTextLinks(const TglListFigures& figures) {
  QHash<uint32_t, QVector<uint32_t>> textsOfArrow, textsOfRectangle;
  // Read without the typed getters, which would add an empty collection to the document.
  const DiagramDocument& d = doc().Document();
  const QDomElement arrows = doc().Element().firstChildElement(QStringLiteral("Arrows"));
  for (QDomElement e = arrows.firstChildElement(QStringLiteral("Arrow")); !e.isNull();
       e = e.nextSiblingElement(QStringLiteral("Arrow"))) {
    const TxmlArrow a(d, e);
    const uint32_t text1 = a.Get_IdText1(), text2 = a.Get_IdText2();
    QVector<uint32_t>& texts = textsOfArrow[a.Get_Id()];
    texts << text1;
    if (text2 != text1) texts << text2;
  }
  const QDomElement rectangles = doc().Element().firstChildElement(QStringLiteral("Rectangles"));
  for (QDomElement e = rectangles.firstChildElement(QStringLiteral("Rectangle")); !e.isNull();
       e = e.nextSiblingElement(QStringLiteral("Rectangle"))) {
    const TxmlRectangle r(d, e);
    textsOfRectangle[r.Get_Id()] << r.Get_IdText();
  }
  auto table = std::make_shared<TextLinkTable>();
  for (int i = 0; i < figures.Count(); ++i) {
    const TglFigure* figure = figures.GetItem(i);
    const char* kind = figure->ClassName() + 3;
    const bool arrow = std::strcmp(kind, "Arrow") == 0;
    if (!arrow && std::strcmp(kind, "Rectangle") != 0) continue;
    const auto named = (arrow ? textsOfArrow : textsOfRectangle).constFind(figure->Id());
    if (named == (arrow ? textsOfArrow : textsOfRectangle).constEnd()) continue;
    QHash<uint32_t, uint32_t>& first = arrow ? table->arrow : table->rectangle;
    for (const uint32_t text : *named)
      if (!first.contains(text)) first.insert(text, figure->Id());
  }
  return table;
}

}  // namespace

void TglText::RelinkAfterOpen(RelinkStep step, float) {
  const TglCanvas* canvas = Diagram().GLCanvas;
  if (!canvas) return;
  const uint32_t id = Id();
  if (step == RelinkStep::TextLinks) {
    // The first arrow and the first rectangle of the figure list that name this text.
    const TglListFigures& figures = canvas->Figures();
    static const std::string kTable = "TextLinks";
    auto table = std::static_pointer_cast<const TextLinkTable>(figures.LookupTable(kTable));
    if (!table) {
      table = makeTextLinks(figures);
      figures.KeepLookupTable(kTable, table);
    }
    if (const auto arrow = table->arrow.constFind(id); arrow != table->arrow.constEnd())
      ArrowId = int(*arrow);
    if (const auto rectangle = table->rectangle.constFind(id); rectangle != table->rectangle.constEnd())
      RectId = int(*rectangle);
  } else if (step == RelinkStep::CrossReferences) {
    ArrowIndex = positionOf("Arrow", ArrowId);
    RectIndex = positionOf("Rectangle", RectId);
  }
}

int TglCanvas::AddTextBox(int& x, int y, int w, int h, const QString& caption, TColor colour) {
  const TxmlFont current = doc().Get_CurFont();
  current.Set_Name(QStringLiteral("Arial Narrow"));
  current.Set_Size(10);
  current.Set_Bold(true);
  auto* text = dynamic_cast<TglText*>(AddFigure(5));
  if (!text) return 0;
  text->ApplyCurrentStyle();
  text->RebuildLists = true;
  text->ListCompiled = false;
  text->ArrowId = text->ArrowIndex = -1;
  text->BoxMargin = 5;
  text->Node.Set_Caption(caption);
  text->UpdateExtent();
  const int tw = text->ExtentWidth, th = text->ExtentHeight;
  if (tw > w) x = FloatToInt(x + (double(tw) - w) * 0.5);
  text->Node.Get_Position().Set_x(float(int64_t(x) - tw / 2 + w / 2));
  text->Node.Get_Position().Set_y(float(int64_t(y) - th - 5));
  text->InRect = true;
  RedrawViews();
  auto* bar = dynamic_cast<TglRectangle*>(AddFigure(7));
  if (!bar) return tw;
  bar->ApplyCurrentStyle();
  bar->RebuildLists = true;
  bar->ListCompiled = false;
  bar->Node.Get_Point1().Set_x(float(x));
  bar->Node.Get_Point1().Set_y(float(y));
  bar->Node.Get_Point2().Set_x(float(int64_t(x) + w));
  bar->Node.Get_Point2().Set_y(float(int64_t(y) + h));
  bar->Node.Get_Brush().Set_Color(colour);
  RedrawViews();
  bar->Node.Set_IdText(text->Id());
  text->RectId = int(bar->Id());
  text->RectIndex = Figures().IndexOf(bar) + 1;
  bar->TextIndex = Figures().IndexOf(text) + 1;
  return tw;
}

bool TypeIntoText(TglText& text, char32_t key) {
  const bool backspace = key == 8;
  if (!backspace && key != U' ' && !QChar::isLetter(key) && !(key >= U'0' && key <= U'9')) return false;
  QString caption = text.Node.Get_Caption();
  if (caption == kNewTextCaption) {
    caption.clear();
    text.Node.Set_Caption(caption);
  }
  if (!text.Selected) return true;
  if (backspace) {
    // A letter beyond the basic plane is two UTF-16 units; both go.
    const qsizetype n = caption.size();
    caption.chop(n >= 2 && caption[n - 1].isLowSurrogate() && caption[n - 2].isHighSurrogate() ? 2 : 1);
    if (caption.isEmpty()) caption = kNewTextCaption;
  } else {
    caption += QString::fromUcs4(&key, 1);
  }
  text.Node.Set_Caption(caption);
  text.UpdateExtent();
  RedrawViews();
  return true;
}

void RegisterTextFigure() {
  RegisterFigureKind(5, [](const TxmlNode& item, int8_t) {
    return std::make_unique<TglText>(TxmlText(item.Document(), item.Element()));
  });
}

QStringList FacesNotOnTheSystem(const TglCanvas& canvas) {
  QStringList faces;
  QSet<QString> checked;
  FontCatalogue& catalogue = CurrentFontCatalogue();
  for (int i = 0; i < canvas.Figures().Count(); ++i) {
    const auto* text = dynamic_cast<const TglText*>(canvas.Figures().GetItem(i));
    if (!text) continue;
    const TxmlFont font = text->Node.Get_Font();
    const QString face = FamilyWithoutFoundry(font.Get_Name());
    // An unnamed face is no choice of the user's; Arial is what the texts fall back to.
    if (face.isEmpty() || face.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0) continue;
    const QString key =
        QStringLiteral("%1|%2|%3").arg(face.toLower()).arg(font.Get_Bold()).arg(font.Get_Italic());
    if (checked.contains(key)) continue;
    checked.insert(key);
    // As the font dialog decides it for a choice: the style's full name, else Arial.
    const FontNameChoice drawn =
        ChooseFontName(CollectStyleNames(catalogue.FullNames(face)), font.Get_Bold(), font.Get_Italic());
    if (drawn.name == QLatin1String("Arial") && !faces.contains(face, Qt::CaseInsensitive)) faces << face;
  }
  return faces;
}
