#include "diagram/gl/bitmap_figure.h"

#include <GL/gl.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QtDebug>
#include <algorithm>

#include "diagram/canvas.h"
#include "diagram/diagram_messages.h"
#include "diagram/figure_clipboard.h"
#include "diagram/gl/figure_gl.h"
#include "diagram/gl/gl_routines.h"
#include "platform/dialogs.h"
#include "platform/safe_save.h"
#include "platform/read_file.h"

namespace {

constexpr const char* kBmpFilter = "Bmp files|*.bmp|All files|*.*";

QString currentFolder() {
  const DiagramContext& d = Diagram();
  const QString folder = d.CurrentDir ? d.CurrentDir() : QString();
  return folder.isEmpty() ? QDir::currentPath() : folder;
}

// The folder a placed picture is kept in: beside the open diagram's file, else the current folder
// (a new diagram's pictures follow it when it is saved).
QString pictureFolder() {
  const QString& beside = Diagram().DiagramFolder;
  return beside.isEmpty() ? currentFolder() : beside;
}

// Copies the picture file into the folder under its own name, or under a free one when a different
// file there has that name; a file holding the same bytes, or the picture itself, is taken as it
// is. The user is told when the picture's name there is not its own. Returns the name the picture
// has in the folder; empty when the copy failed, which leaves the folder as it was and says so.
QString copyIntoFolder(const QString& source, const QString& folder, const QString& name) {
  const QString used = PictureNameInFolder(source, folder, name);
  const QString target = QDir(folder).filePath(used);
  const auto tell = [&] {
    if (used != name)
      ShowMessage(QString(kPictureRenamedText).arg(folder, name, source, used).toStdString(),
                  ProgramTitle().toStdString().c_str(), MsgIcon::Information);
    return used;
  };
  if (QFileInfo::exists(target)) return tell();  // the picture itself, or the same bytes
  QFile in(source);
  if (!ReadSourceProblem(source.toStdString()).empty() || !in.open(QIODevice::ReadOnly)) return {};
  SafeSave out(target.toStdString());
  bool ok = out.open();
  char buffer[1 << 16];
  qint64 n = 0;
  while (ok && (n = in.read(buffer, sizeof buffer)) > 0)
    ok = out.write(std::string_view(buffer, std::size_t(n)));
  if (ok && n != 0) out.setFailed("Cannot read " + source.toStdString() + ".");
  if (!out.commit()) {
    ErrorBox((kCannotCopyTextStart + source.toStdString() + kCannotCopyTextMiddle + target.toStdString() +
              ". " + out.error())
                 .c_str());
    return {};
  }
  return tell();
}

// The rectangle (0, 0)-(w, h) as an outline, in the current colour and line width.
void outlineRect(float w, float h) {
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  glRectf(0, 0, w, h);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

// The figure's frame, two units wide, with its lower-left corner at (x, y); crossed, the frame of
// a figure whose picture is missing.
void drawOutline(float x, float y, float w, float h, bool crossed) {
  glPushMatrix();
  glTranslatef(x, y, 0);
  SetLineWidth(2);
  outlineRect(w, h);
  if (crossed) {
    glBegin(GL_LINES);
    glVertex2f(0, 0);
    glVertex2f(w, h);
    glVertex2f(0, h);
    glVertex2f(w, 0);
    glEnd();
  }
  glPopMatrix();
}

}  // namespace

std::optional<BmpPicture> ReadBmpPicture(const QString& fileName, QString* error) {
  const auto fail = [&](const QString& why) -> std::optional<BmpPicture> {
    if (error) *error = QStringLiteral("\"%1\": %2").arg(fileName, why);
    return std::nullopt;
  };
  QFile file(fileName);
  if (!ReadSourceProblem(fileName.toStdString()).empty() || !file.open(QIODevice::ReadOnly))
    return fail(QStringLiteral("the file cannot be read"));
  const QString problem = BmpFileProblem(file.peek(64), file.size());
  if (!problem.isEmpty()) return fail(problem);
  QImageReader reader(&file, "bmp");
  reader.setAutoDetectImageFormat(false);
  QImage image;
  if (!reader.read(&image)) return fail(reader.errorString());
  if (!PictureSizeAccepted(image.width(), image.height()))
    return fail(
        QStringLiteral("a picture of %1 x %2 pixels is not accepted").arg(image.width()).arg(image.height()));
  return PictureOfImage(image);
}

BmpPicture PictureOfImage(const QImage& image) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
  BmpPicture picture;
  picture.width = rgb.width();
  picture.height = rgb.height();
  picture.pixels.reserve(size_t(picture.width) * size_t(picture.height));
  for (int y = 0; y < picture.height; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
    for (int x = 0; x < picture.width; ++x)
      picture.pixels.push_back(TColor(qRed(line[x])) | TColor(qGreen(line[x])) << 8 |
                               TColor(qBlue(line[x])) << 16);
  }
  return picture;
}

QString PictureFilePath(const QString& storedPath) {
  bool hasFolder = false;
  const QString name = PictureFileName(storedPath, &hasFolder);
  if (name.isEmpty()) return {};
  if (hasFolder)
    qWarning().noquote() << QStringLiteral(
                                "The picture path \"%1\" names a folder; \"%2\" is looked up beside the "
                                "diagram and in the current folder.")
                                .arg(storedPath, name);
  if (const QString& beside = Diagram().DiagramFolder; !beside.isEmpty()) {
    const QString file = QDir(beside).filePath(name);
    if (QFileInfo(file).isFile()) return file;
  }
  return QDir(currentFolder()).filePath(name);
}

std::vector<std::pair<TglBmp*, QString>> CopyPicturesInto(const QString& folder) {
  std::vector<std::pair<TglBmp*, QString>> renamed;
  const DiagramContext& d = Diagram();
  if (!d.GLCanvas) return renamed;
  for (int i = 0; i < d.GLCanvas->Figures().Count(); ++i) {
    auto* bmp = dynamic_cast<TglBmp*>(d.GLCanvas->Figures().GetItem(i));
    if (!bmp) continue;
    const QString source = PictureFilePath(bmp->Node.Get_Path());
    if (source.isEmpty() || !QFileInfo(source).isFile()) continue;
    const QString used = copyIntoFolder(source, folder, QFileInfo(source).fileName());
    if (used.isEmpty() || used == QFileInfo(source).fileName()) continue;
    renamed.emplace_back(bmp, bmp->Node.Get_Path());
    bmp->Node.Set_Path(QLatin1Char('\\') + used);
  }
  return renamed;
}

void TglBmp::AfterCreate(bool isNew, bool) {
  if (isNew) {
    // A new item reads back before a picture is chosen (a pasted one is never placed).
    Node.Get_Point().Set_x(0);
    Node.Get_Point().Set_y(0);
    Node.Set_Path(QString());
  }
  LoadBitmap();
}

void TglBmp::LoadBitmap() {
  if (Diagram().Loading) {
    ApplyOrientation(Node.Get_Orientation());
    return;
  }
  FileDialogRequest request;
  request.caption = "Open file sheme";
  request.filter = kBmpFilter;
  const std::optional<std::string> chosen = Dialogs().chooseFile(request);
  std::optional<BmpPicture> picture;
  if (chosen) {
    const QString file = QString::fromStdString(*chosen);
    QString error;
    picture = ReadBmpPicture(file, &error);
    if (!picture) {
      ErrorBox(error.toStdString().c_str());
    } else {
      Node.Set_Orientation(1);
      Node.Set_BmpH(picture->height);
      Node.Set_BmpW(picture->width);
      PixelBuffer = OrientPicture(*picture, 1);
      NoPicture = false;
      const QString name = QFileInfo(file).fileName();
      const QString used = copyIntoFolder(file, pictureFolder(), name);
      Node.Set_Path(QLatin1Char('\\') + (used.isEmpty() ? name : used));
      return;
    }
  }
  // Cancelled, or a file that is no picture: a figure without one, of no size.
  NoPicture = true;
  Node.Set_BmpH(0);
  Node.Set_BmpW(0);
  Node.Set_Orientation(1);
}

void TglBmp::ApplyOrientation(int code) {
  const QString file = PictureFilePath(Node.Get_Path());
  const std::optional<BmpPicture> picture = file.isEmpty() ? std::nullopt : ReadBmpPicture(file);
  if (!picture) {
    NoPicture = true;
    return;
  }
  NoPicture = false;
  PixelBuffer = OrientPicture(*picture, code);
  if (code >= 1 && code <= 4) Node.Set_Orientation(code);
}

int TglBmp::DrawnWidth() const {
  const int o = Node.Get_Orientation();
  return o == 2 || o == 3 ? Node.Get_BmpH() : Node.Get_BmpW();
}

int TglBmp::DrawnHeight() const {
  const int o = Node.Get_Orientation();
  return o == 2 || o == 3 ? Node.Get_BmpW() : Node.Get_BmpH();
}

void TglBmp::BeginCreate(int x, int y) {
  Node.Get_Point().Set_x(float(x));
  Node.Get_Point().Set_y(float(y));
  ApplyCurrentStyle();
}

void TglBmp::DragCreate(int x, int y) {
  Node.Get_Point().Set_x(float(x));
  Node.Get_Point().Set_y(float(y));
}

void TglBmp::MoveTo(int x, int y, bool) {
  const TxmlPoint p = Node.Get_Point();
  p.Set_x(ShiftedBy(p.Get_x(), int64_t(x) - AnchorX));
  p.Set_y(ShiftedBy(p.Get_y(), int64_t(y) - AnchorY));
  SetAnchor(x, y);
  RedrawViews();
}

void TglBmp::Draw(bool pick, float lineScale, float drawScale) {
  const auto body = [&](bool pickMode) {
    const float w = float(DrawnWidth()), h = float(DrawnHeight());
    const TxmlPoint corner = Node.Get_Point();
    const float x = corner.Get_x(), y = corner.Get_y();
    if (pickMode) {
      glPushMatrix();
      glTranslatef(x, y, 0);
      SetPickColor(Id(), 0);
      glRectf(0, 0, w, h);
      SetPickColor(Id(), 0);
      outlineRect(w, h);
      glPopMatrix();
    } else if (NoPicture) {
      SetColorAlpha(0, 100);
      drawOutline(x, y, w, h, true);
    } else {
      // Never more than the buffer holds, whatever size the document claims.
      const int dw = std::min(int(w), PixelBuffer.width);
      const int dh = std::min(int(h), PixelBuffer.height);
      if (dw > 0 && dh > 0) {
        glRasterPos2f(x, y);
        DrawPixelsRgba(dw, dh, PixelBuffer.width, PixelBuffer.rgba.data());
      }
    }
  };
  // Selected, the figure is framed in green on the view; its pick area is the body's.
  const auto handles = [&](bool pickMode) {
    if (pickMode) return;
    const float w = float(DrawnWidth()), h = float(DrawnHeight());
    const TxmlPoint corner = Node.Get_Point();
    SetColorAlpha(kHandleGreen, 100);
    drawOutline(corner.Get_x(), corner.Get_y(), w, h, false);
  };
  DrawThroughLists(*this, pick, lineScale, drawScale, false, body, handles);
}

void RegisterBitmapFigure() {
  RegisterFigureKind(14, [](const TxmlNode& item, int8_t) {
    return std::make_unique<TglBmp>(TxmlBmp(item.Document(), item.Element()));
  });
}
