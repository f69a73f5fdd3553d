/*
 * Builds the About dialog. Create reads "Velmora.txt" from the program folder, decodes its bytes
 * with DecodeText and hands the text to the private constructor. The constructor lays out a
 * read-only text view above a panel that holds the project name and the maker's address.
 */
#include "app/about_window.h"

#include <QFile>
#include <QLabel>
#include <QTextEdit>
#include <QVBoxLayout>

#include "platform/dialogs.h"
#include "platform/folders.h"
#include "platform/paths.h"
#include "platform/text_encoding.h"

namespace {
constexpr const char* kMakerAddress = "https://velmora.invalid";
}

// The file is read before any widget exists, so a file that cannot be opened shows an error box
// and produces no dialog. Callers must check for nullptr.
TfrmAbout* TfrmAbout::Create(QWidget* parent) {
  const std::string path = PathJoin(ProgramFolder(), "Velmora.txt");
  // The joined path is converted with the local 8-bit encoding, the same one used for it in the
  // error text.
  QFile file(QString::fromLocal8Bit(path.c_str()));
  if (!file.open(QIODevice::ReadOnly)) {
    ErrorBox(("Cannot open file \"" + path + "\".").c_str());
    return nullptr;
  }
  const QByteArray bytes = file.readAll();
  return new TfrmAbout(DecodeText(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size()))),
                       parent);
}

TfrmAbout::TfrmAbout(const QString& text, QWidget* parent) : QDialog(parent) {
  setObjectName("frmAbout");
  setWindowTitle("About");
  auto* layout = new QVBoxLayout(this);
  reAbout = new QTextEdit(this);
  reAbout->setObjectName("reAbout");
  reAbout->setReadOnly(true);
  reAbout->setPlainText(text);
  layout->addWidget(reAbout, 1);
  auto* panel = new QWidget(this);
  panel->setObjectName("Panel1");
  auto* panelLayout = new QVBoxLayout(panel);
  auto* title = new QLabel("Project Velmora", panel);
  title->setObjectName("Label1");
  panelLayout->addWidget(title);
  auto* address = new QLabel(kMakerAddress, panel);
  address->setObjectName("Label2");
  panelLayout->addWidget(address);
  layout->addWidget(panel);
  // This is the starting size; the text view takes any extra height because it was added with
  // stretch 1.
  resize(520, 380);
}
