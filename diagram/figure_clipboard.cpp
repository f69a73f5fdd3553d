/*
 * Copies the selected figures to the clipboard as one XML block under this program's private type,
 * and pastes such a block back as new figures. Copy writes a "Figures" root with one "Figure" per
 * selected figure, holding its kind code and Id and, for kinds 1 to 8, a copy of its item. Paste
 * first reads and checks the whole block. It then snapshots the figure count, selection, active
 * figure, free Ids and paste offset, and if any figure fails it restores them before throwing.
 */
#include "diagram/figure_clipboard.h"

#include <QDomDocument>
#include <memory>
#include <vector>

#include "core/util/version.h"
#include "diagram/canvas.h"

namespace {

constexpr const char* kBlockTag = "Figures";
constexpr const char* kFigureTag = "Figure";

// One figure of a block: its kind and, for the kinds whose values paste copies, its item.
struct CarriedFigure {
  int8_t code = 0;
  QDomElement item;
};

// Only kinds 1 to 8 carry their item. The other kinds are pasted from their code alone.
bool KindCopiesValues(int8_t code) {
  return code >= 1 && code <= 8;
}

// The figures of a block in order; anything but a block this program writes throws.
std::vector<CarriedFigure> ReadBlock(const QDomDocument& doc) {
  const QDomElement root = doc.documentElement();
  if (root.tagName() != QLatin1String(kBlockTag))
    throw FigureClipboardError("the clipboard holds no figures");
  std::vector<CarriedFigure> figures;
  for (QDomElement e = root.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
    if (e.tagName() != QLatin1String(kFigureTag)) throw FigureClipboardError("unknown clipboard entry");
    bool ok = false;
    const int code = e.attribute(QStringLiteral("TypeFigure")).toInt(&ok);
    // A code outside 1..127, or one with no item tag, is refused here, before any figure is made.
    if (!ok || code < 1 || code > 127 || FigureItemTag(static_cast<int8_t>(code)).isEmpty())
      throw FigureClipboardError("unknown figure kind on the clipboard");
    CarriedFigure figure{static_cast<int8_t>(code), {}};
    if (KindCopiesValues(figure.code)) {
      figure.item = e.firstChildElement(FigureItemTag(figure.code));
      if (figure.item.isNull()) throw FigureClipboardError("a figure on the clipboard has no values");
    }
    figures.push_back(figure);
  }
  return figures;
}

}  // namespace

QString ProgramTitle() {
  return Diagram().PlayerProgram ? QStringLiteral("Vistor") : QString::fromLatin1(kProgramVersionText);
}

QString FigureClipboardType() {
  return QStringLiteral("application/x-%1-figures").arg(ProgramTitle().toLower());
}

void CopySelectedFigures(TglCanvas& canvas, ClipboardService& clipboard) {
  Diagram().PasteOffset = 30;
  QDomDocument doc;
  QDomElement root = doc.createElement(QLatin1String(kBlockTag));
  doc.appendChild(root);
  int copied = 0;
  for (int i = 0; i < canvas.Figures().Count(); ++i) {
    const TglFigure* figure = canvas.Figures().GetItem(i);
    if (!figure->Selected) continue;
    // Only the low byte of TypeFigure is carried, read as a signed code.
    const int8_t code = static_cast<int8_t>(figure->Entry.Get_TypeFigure() & 0xFF);
    QDomElement entry = doc.createElement(QLatin1String(kFigureTag));
    entry.setAttribute(QStringLiteral("TypeFigure"), code);
    entry.setAttribute(QStringLiteral("Id"), figure->Id());
    if (KindCopiesValues(code)) {
      const TxmlNode item = canvas.FigureItem(figure);
      // Such a figure is left out of the block, so copied counts only the entries written.
      if (item.IsNull()) continue;  // a figure without values has nothing to copy
      entry.appendChild(doc.importNode(item.Element(), true));
    }
    root.appendChild(entry);
    ++copied;
  }
  // toByteArray(-1) writes the block without indentation.
  if (copied > 0) clipboard.SetData(FigureClipboardType(), doc.toByteArray(-1));
}

int PasteFigures(TglCanvas& canvas, const ClipboardService& clipboard) {
  const QByteArray data = clipboard.Data(FigureClipboardType());
  if (data.isEmpty()) return 0;
  // The document is shared with every node passed to PasteFigureFrom.
  auto doc = std::make_shared<QDomDocument>();
  if (!doc->setContent(data)) throw FigureClipboardError("the clipboard's figures cannot be read");
  const std::vector<CarriedFigure> figures = ReadBlock(*doc);

  // A value that does not read undoes the whole paste.
  DiagramContext& d = Diagram();
  const int32_t offset = d.PasteOffset;
  // These copies are the state that the catch below puts back.
  const std::vector<int32_t> freeIds = d.FreeIds;
  const int count = canvas.Figures().Count();
  std::vector<bool> selected;
  for (int i = 0; i < count; ++i) selected.push_back(canvas.Figures().GetItem(i)->Selected);
  TglFigure* active = canvas.ActiveFigure;
  try {
    int made = 0;
    for (const CarriedFigure& figure : figures)
      if (canvas.PasteFigureFrom(figure.code, TxmlNode(doc, figure.item))) ++made;
    return made;
  } catch (const std::exception& e) {
    // Deletes figures from the end of the list until it is back to its count before the paste.
    while (canvas.Figures().Count() > count)
      canvas.DeleteFigure(canvas.Figures().GetItem(canvas.Figures().Count() - 1));
    // The figures that were there before the paste get their old selection back.
    for (int i = 0; i < count; ++i) canvas.Figures().GetItem(i)->SetSelected(selected[i]);
    canvas.ActiveFigure = active;
    d.FreeIds = freeIds;
    d.PasteOffset = offset;
    RedrawViews();
    throw FigureClipboardError(std::string("the clipboard's figures cannot be pasted: ") + e.what());
  }
}
