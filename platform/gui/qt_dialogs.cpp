#include "platform/gui/qt_dialogs.h"

#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QFile>
#include <QFileDialog>
#include <QFontDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include "platform/folders.h"
#include "platform/text_encoding.h"

namespace {

struct ButtonMap {
  MsgButton ours;
  QMessageBox::StandardButton qt;
};
constexpr ButtonMap kButtons[] = {
    {MsgOk, QMessageBox::Ok},         {MsgCancel, QMessageBox::Cancel}, {MsgYes, QMessageBox::Yes},
    {MsgNo, QMessageBox::No},         {MsgAbort, QMessageBox::Abort},   {MsgRetry, QMessageBox::Retry},
    {MsgIgnore, QMessageBox::Ignore},
};

QMessageBox::Icon qtIcon(MsgIcon icon) {
  switch (icon) {
    case MsgIcon::Error:
      return QMessageBox::Critical;
    case MsgIcon::Warning:
      return QMessageBox::Warning;
    case MsgIcon::Information:
      return QMessageBox::Information;
    case MsgIcon::Question:
      return QMessageBox::Question;
    case MsgIcon::None:
      break;
  }
  return QMessageBox::NoIcon;
}

QString text(const std::string& bytes) {
  return DecodeText(bytes);
}

}  // namespace

QString ConvertFileFilter(const std::string& filter) {
  const QStringList parts = text(filter).split('|');
  QStringList entries;
  for (qsizetype i = 0; i < parts.size(); i += 2) {
    const QString name = parts[i].trimmed();
    QString patterns = i + 1 < parts.size() ? parts[i + 1].trimmed() : QString("*");
    if (name.isEmpty() && patterns.isEmpty()) continue;
    patterns.replace(';', ' ');
    // "*.*" means every file there; here it would skip names without a dot.
    QStringList list = patterns.split(' ', Qt::SkipEmptyParts);
    for (QString& pattern : list)
      if (pattern == "*.*") pattern = "*";
    patterns = list.join(' ');
    entries << QString("%1 (%2)").arg(name, patterns);
  }
  return entries.join(";;");
}

QtDialogService::QtDialogService(std::string defaultCaption) : defaultCaption_(std::move(defaultCaption)) {}

int QtDialogService::showMessage(const MessageRequest& request) {
  QMessageBox box(QApplication::activeWindow());
  box.setIcon(qtIcon(request.icon));
  box.setWindowTitle(text(request.hasCaption ? request.caption : defaultCaption_));
  box.setText(text(request.text));
  box.setTextFormat(Qt::PlainText);
  int buttons = request.buttons ? request.buttons : int(MsgOk);
  for (const ButtonMap& b : kButtons)
    if (buttons & b.ours) box.addButton(b.qt);
  for (const ButtonMap& b : kButtons)
    if (request.defaultButton == b.ours && (buttons & b.ours)) box.setDefaultButton(b.qt);
  box.exec();
  // Closed without a button: Qt answers with its escape button (Cancel, No, or the only one).
  const QMessageBox::StandardButton pressed = box.standardButton(box.clickedButton());
  for (const ButtonMap& b : kButtons)
    if (pressed == b.qt) return b.ours;
  return request.defaultButton;
}

std::optional<std::string> QtDialogService::chooseFile(const FileDialogRequest& request) {
  QFileDialog dialog(QApplication::activeWindow(), text(request.caption));
  dialog.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!useNativeDialogs_) dialog.setOption(QFileDialog::DontUseNativeDialog);
  const std::string folder = request.folder.empty() ? CurrentFolder() : request.folder;
  dialog.setDirectory(QFile::decodeName(QByteArray::fromStdString(folder)));
  if (!request.filter.empty()) dialog.setNameFilter(ConvertFileFilter(request.filter));
  if (!request.defaultExtension.empty()) dialog.setDefaultSuffix(text(request.defaultExtension));
  if (!request.fileName.empty())
    dialog.selectFile(QFile::decodeName(QByteArray::fromStdString(request.fileName)));
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
  const std::string chosen = QFile::encodeName(dialog.selectedFiles().first()).toStdString();
  SetCurrentFolderFromFile(chosen);
  return chosen;
}

std::optional<uint32_t> QtDialogService::chooseColour(uint32_t initial, const std::string& caption) {
  const QColor colour = QColorDialog::getColor(QColor::fromRgb(initial & 0xFFFFFFu),
                                               QApplication::activeWindow(), text(caption));
  if (!colour.isValid()) return std::nullopt;
  return static_cast<uint32_t>(colour.rgb() & 0xFFFFFFu);
}

std::optional<FontChoice> QtDialogService::chooseFont(const FontChoice& initial, const std::string& caption) {
  QFont font(text(initial.family), initial.pointSize > 0 ? initial.pointSize : 10);
  font.setBold(initial.bold);
  font.setItalic(initial.italic);
  QFont chosen;
  std::optional<uint32_t> colour;
  if (!initial.colour) {
    bool ok = false;
    chosen = QFontDialog::getFont(&ok, font, QApplication::activeWindow(), text(caption));
    if (!ok) return std::nullopt;
  } else {
    // The font dialog's own page with a colour beside it, as the caller's figures take both.
    QDialog dialog(QApplication::activeWindow());
    dialog.setObjectName("FontColourDialog");
    dialog.setWindowTitle(caption.empty() ? QStringLiteral("Font") : text(caption));
    auto* layout = new QVBoxLayout(&dialog);
    auto* fonts = new QFontDialog(font, &dialog);
    fonts->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    fonts->setWindowFlags(Qt::Widget);
    layout->addWidget(fonts);
    auto* row = new QHBoxLayout;
    auto* swatch = new QLabel(&dialog);
    swatch->setObjectName("FontColourSwatch");
    swatch->setFixedSize(40, 20);
    swatch->setAutoFillBackground(true);
    QColor current = QColor::fromRgb(*initial.colour & 0xFFFFFFu);
    const auto show = [swatch, &current] {
      QPalette palette = swatch->palette();
      palette.setColor(QPalette::Window, current);
      swatch->setPalette(palette);
      swatch->setToolTip(current.name());
    };
    show();
    auto* pick = new QPushButton(QStringLiteral("&Color..."), &dialog);
    pick->setObjectName("FontColour");
    QObject::connect(pick, &QPushButton::clicked, &dialog, [&dialog, &current, show] {
      const QColor c = QColorDialog::getColor(current, &dialog, QStringLiteral("Color"));
      if (!c.isValid()) return;
      current = c;
      show();
    });
    row->addWidget(new QLabel(QStringLiteral("Color:"), &dialog));
    row->addWidget(swatch);
    row->addWidget(pick);
    row->addStretch(1);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    chosen = fonts->currentFont();
    colour = static_cast<uint32_t>(current.rgb() & 0xFFFFFFu);
  }
  FontChoice result;
  result.family = chosen.family().toUtf8().toStdString();
  result.pointSize = chosen.pointSize();
  result.bold = chosen.bold();
  result.italic = chosen.italic();
  result.colour = colour;
  return result;
}
