#pragma once
// Copying figures to the clipboard and pasting them. A copy carries each selected figure's kind,
// Id and item as XML under a private MIME type named after the program's title, so a copy pastes
// into the same diagram, into another diagram opened later, or into another window of the same
// program, and never into the other program. Paste makes new figures with new Ids from the
// carried values; it never refers back to a live figure object.

#include <QByteArray>
#include <QHash>
#include <QString>
#include <stdexcept>

class TglCanvas;

// The system clipboard as the editor sees it: bytes of one MIME type.
class ClipboardService {
 public:
  virtual ~ClipboardService() = default;
  // The clipboard's data of this type; empty when there is none.
  virtual QByteArray Data(const QString& mimeType) const = 0;
  // Replaces the clipboard's content by these bytes of this type.
  virtual void SetData(const QString& mimeType, const QByteArray& data) = 0;
};

// A clipboard inside the process, for programs without a desktop session.
class MemoryClipboard : public ClipboardService {
 public:
  QByteArray Data(const QString& mimeType) const override { return data_.value(mimeType); }
  void SetData(const QString& mimeType, const QByteArray& data) override {
    data_.clear();
    data_.insert(mimeType, data);
  }

 private:
  QHash<QString, QByteArray> data_;
};

// Clipboard content of our type that is not a figure block we can paste.
class FigureClipboardError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// kProgramVersionText in the main program, "Vistor" in the player program.
QString ProgramTitle();
// The private MIME type of copied figures in this program.
QString FigureClipboardType();

// Sets the paste offset to 30 and, when figures are selected, puts them on the clipboard in the
// order of the figure list; with none selected the clipboard keeps what it held.
void CopySelectedFigures(TglCanvas& canvas, ClipboardService& clipboard);

// Pastes a copy of every figure on the clipboard, each shifted by the growing paste offset; the
// last copy ends up the only selected figure. Returns the number of figures made (0 when the
// clipboard holds no figures of this program). A block that cannot be pasted throws
// FigureClipboardError and leaves the diagram, its Ids and the paste offset as they were.
int PasteFigures(TglCanvas& canvas, const ClipboardService& clipboard);
