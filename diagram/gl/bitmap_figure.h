#pragma once
// The bitmap figure (kind 14): a picture from a BMP file drawn unscaled, one screen pixel per
// picture pixel at every zoom, with its lower-left corner at a point of the canvas. The document
// keeps the picture's file name (the file lives in the diagram window's current folder), its size
// and its orientation; the pixels are read from the file again on every open and every rotation.

#include <optional>
#include <utility>
#include <vector>

class QImage;

#include "diagram/bitmap_picture.h"
#include "diagram/figure.h"

class TglBmp : public TglFigure {
 public:
  explicit TglBmp(const IxmlBmp& node) : Node(node) {}
  void ApplyCurrentStyle() override {}
  void StoreCurrentStyle() override {}
  void BeginCreate(int x, int y) override;
  void Draw(bool pick, float lineScale, float drawScale) override;
  void DragCreate(int x, int y) override;
  void Reserved() override {}
  void MoveTo(int x, int y, bool flag) override;
  const char* ClassName() const override { return "TglBmp"; }
  QString GetComment() const override { return Node.Get_Comment(); }
  void AfterCreate(bool isNew, bool loading) override;

  // While a document is opened: the stored picture in its stored orientation. Otherwise the user
  // chooses a picture file, which is copied beside the open diagram's file (into the current
  // folder for a diagram not yet saved).
  void LoadBitmap();
  // Reads the picture file again and builds the pixel buffer in the orientation (1 to 4); a file
  // that cannot be read sets NoPicture and changes nothing else.
  void ApplyOrientation(int code);
  // Width and height drawn: the stored size, swapped for orientations 2 and 3.
  int DrawnWidth() const;
  int DrawnHeight() const;

  IxmlBmp Node;
  OrientedPixels PixelBuffer;
  bool NoPicture = false;
};

// The picture of a BMP file; nothing, with the reason in error, when the file cannot be read, is
// not a BMP, is truncated or is too large.
std::optional<BmpPicture> ReadBmpPicture(const QString& fileName, QString* error = nullptr);
// The picture of an image, its rows from the top as in the file, colours as TColor.
BmpPicture PictureOfImage(const QImage& image);

// The full name of a stored picture path: in the folder of the open diagram's file when the
// picture is there, else in the diagram window's current folder; a folder part of the stored path
// is dropped (the picture is only ever looked up in those two). Empty when the path names no file.
QString PictureFilePath(const QString& storedPath);

// Before the diagram is saved into the folder: the picture of every bitmap figure is copied there
// (where it is not already). A picture whose name a different file of the folder has is copied
// under a free name, which its figure then stores; those figures and their previous paths are
// returned, so that a save that fails can put them back.
std::vector<std::pair<TglBmp*, QString>> CopyPicturesInto(const QString& folder);

// Registers the kind with the canvas's figure factory.
void RegisterBitmapFigure();
