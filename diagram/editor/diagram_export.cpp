#include "diagram/editor/diagram_export.h"

#include <GL/gl.h>
#include <gl2ps.h>

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <algorithm>
#include <cstdio>
#include <initializer_list>

#include <unistd.h>

#include "diagram/canvas.h"
#include "diagram/editor/editor_window.h"
#include "diagram/editor/tool_windows.h"
#include "diagram/gl/figure_gl.h"
#include "diagram/gl/gl_routines.h"
#include "diagram/gl/opengl_panel.h"
#include "diagram/gl/text_figure.h"
#include "platform/dialogs.h"
#include "platform/numeric.h"
#include "platform/safe_save.h"

namespace {

// Beyond this the page is not retried: no diagram needs a feedback buffer of a gigabyte.
constexpr GLint kLargestExportBuffer = 1 << 28;

// A caption (or the title) as the string of a PostScript or PDF text: GL2PS writes it between parentheses as
// it is, so a lone parenthesis or a backslash would end the string early or break the file.
QByteArray textString(const QString& caption) {
  QByteArray escaped;
  for (const char c : caption.toLatin1()) {
    if (c == '(' || c == ')' || c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

// PostScript is printed on the printer's default sheet unless the file asks for its own: the page
// takes the view's size, as the EPS and PDF boxes do. The device change resets the graphics state,
// so the page's and the viewport's saved states are closed around it and opened again. GL2PS
// writes the text where a valid raster position puts it in draw order, here first.
void askForViewSizedSheet(const GLint page[4]) {
  const QByteArray setup =
      QStringLiteral("grestore grestore\n<< /PageSize [%1 %2] >> setpagedevice\ngsave gsave")
          .arg(page[2])
          .arg(page[3])
          .toLatin1();
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glRasterPos2f(0, 0);
  gl2psSpecial(GL2PS_PS, setup.constData());
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
}

}  // namespace

const char* PostScriptFontName(const QString& family, bool bold, bool italic) {
  const QString name = family.toLower();
  const auto any = [&name](std::initializer_list<const char*> words) {
    return std::any_of(words.begin(), words.end(),
                       [&name](const char* w) { return name.contains(QLatin1String(w)); });
  };
  static const char* const kHelvetica[] = {"Helvetica", "Helvetica-Bold", "Helvetica-Oblique",
                                           "Helvetica-BoldOblique"};
  static const char* const kTimes[] = {"Times-Roman", "Times-Bold", "Times-Italic", "Times-BoldItalic"};
  static const char* const kCourier[] = {"Courier", "Courier-Bold", "Courier-Oblique", "Courier-BoldOblique"};
  const int style = (bold ? 1 : 0) + (italic ? 2 : 0);
  if (any({"symbol"})) return "Symbol";
  if (any({"courier", "mono", "consol", "fixed", "typewriter", "terminal"})) return kCourier[style];
  const bool sans = any({"sans", "arial", "helvetica", "verdana", "tahoma", "gothic", "grotesk"});
  if (!sans && any({"times", "serif", "roman", "georgia", "garamond", "palatino", "antiqua", "cambria",
                    "century", "bookman", "schoolbook", "baskerville"}))
    return kTimes[style];
  return kHelvetica[style];
}

void EmitTextsForExport(TglCanvas& canvas) {
  const float scale = Diagram().ShemaDoc.Get_Scale();
  for (int i = 0; i < canvas.Figures().Count(); ++i) {
    auto* text = dynamic_cast<TglText*>(canvas.Figures().GetItem(i));
    if (!text) continue;
    text->Draw(false, 1, canvas.DrawScale);
    const TxmlPoint position = text->Node.Get_Position();
    const TxmlFont font = text->Node.Get_Font();
    // GL2PS writes a text in the colour latched at its raster position: the text's own, not that of
    // whatever was drawn before it (its selection frame, the previous text).
    SetColorAlpha(font.Get_Color(), 100);
    glRasterPos2f(position.Get_x() + 2.5f, position.Get_y());
    const int size = FloatToInt(float(font.Get_Size()) * canvas.LineScale * scale);
    gl2psText(textString(text->Node.Get_Caption()).constData(),
              PostScriptFontName(font.Get_Name(), font.Get_Bold(), font.Get_Italic()), GLshort(size));
  }
}

void TfrmGLMain::ExportVector(const QString& format, const QString& fileName) {
  if (!glP->MakeOpenGLPanelCurrent()) return;
  const qreal ratio = glP->devicePixelRatioF();
  GLint page[4] = {0, 0, qRound(glP->width() * ratio), qRound(glP->height() * ratio)};
  const QByteArray name = QFile::encodeName(fileName);
  // Written beside the target and put in its place when complete; a pipe or device at the name is
  // refused.
  SafeSave save(name.toStdString());
  if (!save.open("w+b")) {
    glP->MakeOpenGLPanelNotCurrent();
    return;
  }
  FILE* file = save.stream();
  const QByteArray title = textString(fileName);
  const GLint kind = format == QLatin1String("pdf")   ? GL2PS_PDF
                     : format == QLatin1String("ps")  ? GL2PS_PS
                     : format == QLatin1String("eps") ? GL2PS_EPS
                                                      : -1;
  Exporting = true;
  {
    const ScopedDrawingWithoutLists straight;
    glViewport(page[0], page[1], page[2], page[3]);
    GLint buffer = std::max(ExportBufferSize, 1);
    GLint state = GL2PS_OVERFLOW;
    while (state == GL2PS_OVERFLOW) {
      if (kind >= 0)
        gl2psBeginPage(title.constData(), "", page, kind, GL2PS_NO_SORT, 0, GL_RGBA, 0, nullptr, 0, 0, 0,
                       buffer, file, name.constData());
      GLint viewport[4];
      glGetIntegerv(GL_VIEWPORT, viewport);
      gl2psBeginViewport(viewport);
      if (kind == GL2PS_PS) askForViewSizedSheet(page);
      glPPaint();
      // The viewport's end already writes the page's primitives, so an overflow shows there
      // first; the page's end then writes an empty page, which the next pass replaces.
      const GLint viewportState = gl2psEndViewport();
      state = gl2psEndPage();
      if (viewportState == GL2PS_OVERFLOW) state = GL2PS_OVERFLOW;
      if (state == GL2PS_OVERFLOW) {
        std::rewind(file);
        if (ftruncate(fileno(file), 0) != 0) break;
        if (buffer >= kLargestExportBuffer) {
          std::fprintf(stderr, "The diagram does not fit the largest export buffer\n");
          break;
        }
        buffer = std::min(kLargestExportBuffer, buffer * 2);
      }
    }
  }
  Exporting = false;
  const bool saved = save.commit();
  glP->MakeOpenGLPanelNotCurrent();
  if (!saved) ErrorBox(save.error().c_str());
  // The feedback passes drew nothing into the panel's image.
  glP->update();
}

void TfrmGLOptions::btnSaveBMPClick() {
  FileDialogRequest request;
  request.caption = "Save to *.bmp file";
  request.filter = "BMP files|*.bmp|All files|*.*";
  request.save = true;
  request.defaultExtension = "bmp";
  const std::optional<std::string> file = Dialogs().chooseFile(request);
  if (!file) return;
  QString name = QString::fromStdString(*file);
  if (QFileInfo(name).suffix().isEmpty()) name += ".bmp";
  editor_.raise();
  try {
    editor_.glP->SaveOpenGLPanelToFile(name);
  } catch (const std::exception& error) {
    ErrorBox(error.what());
  }
}

void TfrmGLOptions::btnSavePDFClick() {
  SaveVectorAs("pdf");
}
void TfrmGLOptions::btnSavePSClick() {
  SaveVectorAs("ps");
}
void TfrmGLOptions::btnSaveEPSClick() {
  SaveVectorAs("eps");
}

void TfrmGLOptions::SaveVectorAs(const QString& word) {
  // The tool bar's save dialog with a filter for the format; the name is used as typed (its
  // default extension would make "diagram" a PDF named "diagram.xml").
  FileDialogRequest request;
  request.caption = "Save file sheme";
  request.filter = (word + " files|*." + word + "|All files|*.*").toStdString();
  request.save = true;
  const std::optional<std::string> file = Dialogs().chooseFile(request);
  if (!file) return;
  editor_.ExportVector(word, QString::fromStdString(*file));
}
