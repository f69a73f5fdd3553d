/*
 * Shows a NetworkChart in a QGraphicsScene and lets the user edit it. chart_ is the model, and
 * Redraw rebuilds the whole scene from it after every change. Each editing command first copies
 * dragged positions back with TakePositions so the rebuild keeps them. Shape items carry their
 * shape index in data role 0; this links scene items to chart_ shapes and to selection_, the
 * pick-ordered list that the commands read.
 */
#include "network/gui/chart_windows.h"

#include <QBrush>
#include <QFontMetrics>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainterPath>
#include <QPen>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "network/gui/element_windows.h"
#include "platform/dialogs.h"

namespace {

// Red is in the low byte, green in the next and blue in bits 16-23; for example 0x0000FF gives
// pure red.
QColor ColourOf(std::uint32_t bgr) {
  return QColor(bgr & 0xFF, (bgr >> 8) & 0xFF, (bgr >> 16) & 0xFF);
}

// Width fits the text plus 12 pixels but never drops below 40; height is one text line plus 6.
QSizeF ShapeSize(const ChartShape& shape) {
  const QFontMetrics metrics{QFont()};
  return QSizeF(std::max(40, metrics.horizontalAdvance(QString::fromStdString(shape.text)) + 12),
                metrics.height() + 6);
}

// Draws a filled triangle with its point at tip, opening back toward from, with two corners 9
// units away at ±0.45 radians from the line's direction. Points under 1 unit apart give no
// direction, so nothing is drawn.
void Arrowhead(QGraphicsScene* scene, QPointF tip, QPointF from) {
  const QLineF line(tip, from);
  if (line.length() < 1) return;
  const double angle = std::atan2(from.y() - tip.y(), from.x() - tip.x());
  const double spread = 0.45, size = 9;
  QPolygonF head;
  head << tip << tip + QPointF(std::cos(angle + spread) * size, std::sin(angle + spread) * size)
       << tip + QPointF(std::cos(angle - spread) * size, std::sin(angle - spread) * size);
  // Role 1 tags non-shape items; only shapes carry role 0, which TakePositions and SelectShape
  // look for.
  scene->addPolygon(head, QPen(Qt::black), QBrush(Qt::black))->setData(1, QStringLiteral("arrowhead"));
}

}  // namespace

TfrmNetworkChart::TfrmNetworkChart(ChartKind kind, QWidget* parent) : QWidget(parent, Qt::Window) {
  setAttribute(Qt::WA_DeleteOnClose);
  const char* editCaption = "Edit ";
  const char* saveCaption = "Save as matrix ...";
  // The reaction-based kind keeps the default captions; the other two kinds override them.
  switch (kind) {
    case ChartKind::ReactionBased:
      setObjectName("frmMChartRB");
      setWindowTitle("Velmora Model Chart (Reaction based)");
      chart_ = BuildReactionChart();
      break;
    case ChartKind::CompoundBased:
      setObjectName("frmMChart");
      setWindowTitle("Velmora model  chart (Compound based)");
      editCaption = "Edit Chart";
      saveCaption = "Save As Matrix";
      chart_ = BuildCompoundChart();
      break;
    case ChartKind::PathwayView:
      setObjectName("frmMChartPV");
      setWindowTitle("Velmora model chart (Pathway View)");
      editCaption = "Edit";
      saveCaption = "Save As matrix";
      chart_ = BuildPathwayChart();
      break;
  }
  auto* box = new QVBoxLayout(this);
  auto* buttons = new QHBoxLayout;
  EditButton = new QPushButton(editCaption);
  EditButton->setObjectName("EditButton");
  SaveButton = new QPushButton(saveCaption);
  SaveButton->setObjectName("SaveButton");
  buttons->addWidget(EditButton);
  buttons->addWidget(SaveButton);
  buttons->addStretch();
  box->addLayout(buttons);
  ChartEditor = new QWidget;
  ChartEditor->setObjectName("ChartEditor");
  auto* editor = new QHBoxLayout(ChartEditor);
  ShapeText = new QLineEdit;
  ShapeText->setObjectName("ShapeText");
  editor->addWidget(ShapeText);
  // Each editor button is named from its caption plus "Shape" (for example "RenameShape") and
  // bound to its member handler.
  const std::pair<const char*, void (TfrmNetworkChart::*)()> commands[] = {
      {"Rename", &TfrmNetworkChart::RenameClick},
      {"Delete", &TfrmNetworkChart::DeleteClick},
      {"Connect", &TfrmNetworkChart::ConnectClick}};
  for (auto [caption, handler] : commands) {
    auto* button = new QPushButton(caption);
    button->setObjectName(QString(caption) + "Shape");
    editor->addWidget(button);
    connect(button, &QPushButton::clicked, this, handler);
  }
  ChartEditor->hide();
  box->addWidget(ChartEditor);
  scene_ = new QGraphicsScene(this);
  Tree1 = new QGraphicsView(scene_);
  Tree1->setObjectName("Tree1");
  Tree1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  box->addWidget(Tree1);
  resize(800, 600);
  connect(EditButton, &QPushButton::clicked, this, &TfrmNetworkChart::EditClick);
  connect(SaveButton, &QPushButton::clicked, this, &TfrmNetworkChart::SaveClick);
  connect(scene_, &QGraphicsScene::selectionChanged, this, [this] {
    // The scene's selection, kept in the order shapes were picked.
    std::vector<int> now;
    for (QGraphicsItem* item : scene_->selectedItems())
      if (item->data(0).isValid()) now.push_back(item->data(0).toInt());
    // Deselected shapes drop out while the others keep their places, and new picks go to the end.
    // Picking A then B gives {A, B}, which ConnectClick uses to draw A to B.
    std::erase_if(selection_, [&](int s) { return std::find(now.begin(), now.end(), s) == now.end(); });
    for (int s : now)
      if (std::find(selection_.begin(), selection_.end(), s) == selection_.end()) selection_.push_back(s);
    // The text box follows the latest pick, so Rename starts from that shape's current text.
    if (!selection_.empty())
      ShapeText->setText(QString::fromStdString(chart_.shapes[selection_.back()].text));
  });
  // First drawing; selection_ is still empty, so nothing is reselected.
  Redraw();
}

void TfrmNetworkChart::Redraw() {
  // Shapes can be dragged only while the editor panel is shown.
  const bool editing = ChartEditor->isVisibleTo(this);
  // Copied before clear(), because clearing the scene destroys the selected items.
  const std::vector<int> keep = selection_;
  // Blocked so that clearing and rebuilding do not fire selectionChanged, which would rewrite
  // selection_ midway.
  scene_->blockSignals(true);
  scene_->clear();
  std::vector<QRectF> boxes;
  for (std::size_t i = 0; i < chart_.shapes.size(); ++i) {
    const ChartShape& shape = chart_.shapes[i];
    // Boxes are stored by shape index so the connections below can find the rectangles at their
    // ends.
    const QRectF rect(QPointF(shape.x, shape.y), ShapeSize(shape));
    boxes.push_back(rect);
    QPainterPath outline;
    // The path is built at the origin and the item is moved to the shape's corner, so item->pos()
    // is the shape's x,y that TakePositions reads back.
    if (shape.style == tssRoundRectangle)
      outline.addRoundedRect(QRectF(QPointF(0, 0), rect.size()), 6, 6);
    else
      outline.addRect(QRectF(QPointF(0, 0), rect.size()));
    auto* item = scene_->addPath(outline, QPen(Qt::black), QBrush(ColourOf(shape.colour)));
    item->setPos(rect.topLeft());
    item->setData(0, static_cast<int>(i));
    item->setFlag(QGraphicsItem::ItemIsSelectable, true);
    item->setFlag(QGraphicsItem::ItemIsMovable, editing);
    auto* text = new QGraphicsSimpleTextItem(QString::fromStdString(shape.text), item);
    text->setPos(6, 3);
    // Shapes sit above the lines at the default z of 0, so connections run beneath them.
    item->setZValue(1);
  }
  for (const ChartConnection& c : chart_.connections) {
    // c.from and c.to index into boxes, so they must be valid shape indices.
    const QPointF a = boxes[c.from].center(), b = boxes[c.to].center();
    auto* line = scene_->addLine(QLineF(a, b), QPen(Qt::black));
    line->setData(1, QStringLiteral("connection"));
    // Arrowheads sit where the line leaves or meets a shape's border.
    const auto border = [&](const QRectF& r, QPointF inside, QPointF outside) {
      QPointF hit = inside;
      const QLineF l(inside, outside);
      const QLineF edges[] = {{r.topLeft(), r.topRight()},
                              {r.topRight(), r.bottomRight()},
                              {r.bottomRight(), r.bottomLeft()},
                              {r.bottomLeft(), r.topLeft()}};
      // The first edge the centre-to-centre segment crosses gives the border point; if it crosses
      // none, as when both centres lie in the box, the centre is used.
      for (const QLineF& e : edges)
        if (l.intersects(e, &hit) == QLineF::BoundedIntersection) return hit;
      return inside;
    };
    // The end arrow's tip sits on the target's border and opens back toward the source centre; the
    // start arrow mirrors this.
    if (c.endArrow == casSolid) Arrowhead(scene_, border(boxes[c.to], b, a), a);
    if (c.startArrow == casSolid) Arrowhead(scene_, border(boxes[c.from], a, b), b);
    if (!c.text.empty()) {
      QStringList lines;
      for (const std::string& t : c.text) lines << QString::fromStdString(t);
      auto* label = scene_->addSimpleText(lines.join('\n'));
      // The label sits at the line's midpoint, one text line per entry.
      label->setPos((a + b) / 2);
      label->setData(1, QStringLiteral("label"));
    }
  }
  scene_->blockSignals(false);
  // Reselecting with signals back on lets the selectionChanged handler refill selection_ in the
  // kept order. Indices past the end, as after a deletion, are dropped.
  selection_.clear();
  for (int s : keep)
    if (s < static_cast<int>(chart_.shapes.size())) SelectShape(s, true);
}

void TfrmNetworkChart::TakePositions() {
  // Each shape's dragged position is rounded to whole units and written into chart_ so the next
  // Redraw keeps it.
  for (QGraphicsItem* item : scene_->items())
    if (item->data(0).isValid()) {
      const int s = item->data(0).toInt();
      chart_.Move(s, static_cast<int>(std::lround(item->pos().x())),
                  static_cast<int>(std::lround(item->pos().y())));
    }
}

std::vector<int> TfrmNetworkChart::Selected() const {
  return selection_;
}

void TfrmNetworkChart::SelectShape(int shape, bool add) {
  // Without add the old selection is cleared first; setSelected on the match then fires
  // selectionChanged, which updates selection_.
  if (!add) scene_->clearSelection();
  for (QGraphicsItem* item : scene_->items())
    if (item->data(0).isValid() && item->data(0).toInt() == shape) item->setSelected(true);
}

void TfrmNetworkChart::EditClick() {
  // Positions are taken first because Redraw rebuilds the items and would put moved shapes back.
  TakePositions();
  ChartEditor->setVisible(!ChartEditor->isVisible());
  // The rebuild applies the movable flag for the new editor state.
  Redraw();
}

void TfrmNetworkChart::RenameClick() {
  if (selection_.empty()) return;
  TakePositions();
  chart_.Rename(selection_.back(), ShapeText->text().toStdString());
  Redraw();
}

void TfrmNetworkChart::DeleteClick() {
  if (selection_.empty()) return;
  TakePositions();
  const int shape = selection_.back();
  // Cleared before the shape list changes, so Redraw reselects nothing.
  selection_.clear();
  chart_.Delete(shape);
  Redraw();
}

void TfrmNetworkChart::ConnectClick() {
  if (selection_.size() < 2) return;
  TakePositions();
  // The second-to-last pick is the source and the last pick is the target.
  chart_.ConnectShapes(selection_[selection_.size() - 2], selection_.back());
  Redraw();
}

void TfrmNetworkChart::SaveClick() {
  TakePositions();
  std::string error;
  // On failure the error is shown and nothing is refreshed; on success the registered form
  // refresh, if set, runs.
  if (!SaveChartAsMatrix(chart_, &error)) {
    ErrorBox(error.c_str());
    return;
  }
  if (NetworkDialogsModelToForm) NetworkDialogsModelToForm();
}

TfrmNetworkChart* ShowNetworkChart(ChartKind kind) {
  // The window deletes itself on close, so the returned pointer is valid only while it is open.
  auto* window = new TfrmNetworkChart(kind);
  window->show();
  return window;
}
