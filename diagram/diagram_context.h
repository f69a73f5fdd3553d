#pragma once
// The diagram globals in one context object (tests reset it), and the services the document side
// needs of the windows that show a diagram: panel sizes, repaints, the pick pixel, status texts.

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "diagram/binding.h"
#include "diagram/figure.h"

class TglCanvas;
class TglFontTable;
class FontCatalogue;
class ClipboardService;

// The pixel under the pointer in the pick rendering: the three bytes (and a fourth, always 0) and
// the same channels read as floats times 255.
struct PickPixel {
  uint8_t bytes[4] = {0, 0, 0, 0};
  float red = 0, green = 0, blue = 0;
};

// What the editor window and the navigation window offer the canvas. The GL layer's windows
// implement it; the document side never sees a widget.
class DiagramViews {
 public:
  virtual ~DiagramViews() = default;
  virtual bool HasMainView() const = 0;
  virtual bool HasNavigationView() const = 0;
  virtual int MainPanelWidth() const = 0;  // GetGLPWidth
  virtual int MainPanelHeight() const = 0;
  virtual int NavigationPanelWidth() const = 0;
  virtual int NavigationPanelHeight() const = 0;
  virtual void InvalidateViews() = 0;  // both panels, painted at the next paint cycle
  virtual void RepaintViews() = 0;     // both panels, at once
  virtual void SetNavigationCaption(const QString& caption) = 0;
  virtual int DisplayBpp() const = 0;  // colour depth of the main panel's display
  virtual TCursor PanelCursor() const = 0;
  virtual void SetHint(const QString& hint) = 0;
  virtual QString Hint() const = 0;
  virtual void SetStatusText(int panel, const QString& text) = 0;
};

struct DiagramContext {
  IxmlGLShema ShemaDoc;
  TglCanvas* GLCanvas = nullptr;
  DiagramViews* Views = nullptr;
  // Ids freed by deletion; element 0 is a sentinel and never handed out.
  std::vector<int32_t> FreeIds{0};
  int32_t PasteOffset = 30;
  bool Loading = false;
  bool AttachToBegin = false;
  bool AttachToEnd = false;
  // The player program builds no pick rendering.
  bool PlayerProgram = false;
  // The player's "resize ca" box: combine arrows draw their disc with the full Height as radius.
  std::function<bool()> ResizeCombineArrows;
  // The text of an options-window edit by its name ("Edit2" darw, "edtH0", "edtH1"), read when a
  // figure needs it; unset while there is no options window (OptionsEditText then answers the
  // window's initial values).
  std::function<QString(const QString& editName)> OptionsEdit;
  // The diagram window's font cache and the catalogue its texts look fonts up in (null: the
  // system's), and the text frame margin of the options window ("dtext"; null: 1).
  TglFontTable* Fonts = nullptr;
  FontCatalogue* FontNames = nullptr;
  std::function<double()> DText;
  // The clipboard Copy and Paste use (null: the desktop's).
  ClipboardService* Clipboard = nullptr;
  // The diagram window's current folder, where bitmap figures keep their pictures (null: the
  // process's current folder).
  std::function<QString()> CurrentDir;
  // The folder of the diagram file that was opened last (empty for a new diagram): its pictures are
  // looked up there before the current folder, so that it opens alike from any working folder.
  QString DiagramFolder;

  void Reset() { *this = DiagramContext{}; }
};

// The one context of the program.
DiagramContext& Diagram();

// The options window's edit text, or the value the window starts with when there is none.
QString OptionsEditText(const QString& editName);
// The edit's number; one that is not a number raises ConversionError naming the field ("darw = 'x'
// is not a valid floating point value").
double OptionsEditNumber(const QString& editName);
// The text as a number; when it is none, ConversionError naming the field.
double NamedFieldNumber(const char* field, const QString& text);

// Invalidates both views and shows the scroll position in the navigation window's caption.
void RedrawViews();
// The same with an immediate repaint (both windows must exist).
void RefreshViews();
// The navigation view's scale: the canvas fitted to the navigation panel.
float NavigationScale();
