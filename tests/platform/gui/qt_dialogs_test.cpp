/*
 * Checks that the Qt dialog service shows message boxes, file, colour and font dialogs as each
 * request asks, and returns what the user chose. Every service call blocks in the dialog's own
 * event loop, so each test first queues its user actions with onNextModal and only then calls the
 * service. The actions click, accept or reject the dialog from inside that loop, and the service
 * call returns the result afterwards. Nested dialogs, such as the colour dialog opened from the
 * font dialog or the replace question from the save dialog, are reached by calling onNextModal
 * again from inside the outer action.
 */
#include "platform/gui/qt_dialogs.h"

#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "platform/folders.h"
#include "support/test_environment.h"

namespace {

// Acts on the next modal dialog from inside its event loop, once it is shown.
void onNextModal(std::function<void(QWidget*)> act) {
  // The timer has no parent; it frees itself after it acts, and it keeps polling every 10 ms until
  // a modal widget turns up.
  auto* timer = new QTimer;
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, [timer, act] {
    QWidget* modal = QApplication::activeModalWidget();
    // Until a dialog is both active and shown, the tick does nothing and the timer tries again 10
    // ms later.
    if (!modal || !modal->isVisible()) return;
    // The timer stops before act runs, so a second dialog that act opens is left to a fresh
    // onNextModal instead of being handled twice by this timer.
    timer->stop();
    // deleteLater, not delete, because this code runs inside the timer's own timeout slot.
    timer->deleteLater();
    act(modal);
  });
  timer->start();
}

}  // namespace

TEST(QtDialogs, MessageBoxShowsTheRequestAndReturnsTheButtonPressed) {
  QtDialogService service("Velmora7.47");
  MessageRequest request;
  request.text = "Gr\xFC\xDF Gott";  // Latin-1 bytes: not valid UTF-8
  request.caption = "Velmora6";
  request.hasCaption = true;
  request.icon = MsgIcon::Question;
  request.buttons = MsgYes | MsgNo | MsgCancel;
  request.defaultButton = MsgNo;

  QString text, caption;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  bool defaultIsNo = false;
  int buttonCount = 0;
  // Set up before showMessage, because that call only returns once the box is closed.
  onNextModal([&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    text = box->text();
    caption = box->windowTitle();
    icon = box->icon();
    // The request's defaultButton must become the box's default; the test clicks Yes, not No, so
    // the return value shows the pressed button rather than the default.
    defaultIsNo = box->defaultButton() == box->button(QMessageBox::No);
    buttonCount = static_cast<int>(box->buttons().size());
    box->button(QMessageBox::Yes)->click();
  });
  // Latin-1 bytes that are not valid UTF-8 must still reach the box as the readable text expected
  // below.
  EXPECT_EQ(service.showMessage(request), MsgYes);
  EXPECT_EQ(text, QString::fromUtf8("Grüß Gott"));
  EXPECT_EQ(caption, "Velmora6");
  EXPECT_EQ(icon, QMessageBox::Question);
  EXPECT_TRUE(defaultIsNo);
  EXPECT_EQ(buttonCount, 3);
}

TEST(QtDialogs, ABoxWithoutCaptionCarriesTheProgramTitleAndClosingAnswersOk) {
  QtDialogService service("Velmora7.47");
  // Installing the service routes the free function ErrorBox through it.
  ScopedDialogService installed(&service);
  QString caption, text;
  onNextModal([&](QWidget* w) {
    caption = w->windowTitle();
    text = static_cast<QMessageBox*>(w)->text();
    w->close();
  });
  ErrorBox("Velmora is running");
  // With no caption in the request, the title falls back to the name the service was built with.
  EXPECT_EQ(caption, "Velmora7.47");
  EXPECT_EQ(text, "Velmora is running");

  MessageRequest request;
  request.text = "x";
  onNextModal([](QWidget* w) { w->close(); });
  // A request with only its text set, closed without pressing a button, answers MsgOk.
  EXPECT_EQ(service.showMessage(request), MsgOk);
}

TEST(QtDialogs, FileFiltersConvert) {
  const struct {
    const char* ours;
    const char* qt;
  } cases[] = {
      {"Model files|*.vmr", "Model files (*.vmr)"},
      {"XML files|*.xml|All files|*.*", "XML files (*.xml);;All files (*)"},
      {"Data|*.tab;*.txt", "Data (*.tab *.txt)"},
      {"Models", "Models (*)"},
  };
  // '|' separates a name from its pattern and one pair from the next; ';' between patterns becomes
  // a space, "*.*" becomes "*", and a name with no pattern gets "(*)".
  for (const auto& c : cases) EXPECT_EQ(ConvertFileFilter(c.ours), c.qt) << c.ours;
}

TEST(QtDialogs, AChosenFileMovesTheCurrentFolderACancelDoesNot) {
  const std::string start = CurrentFolder();
  const std::string folder = testenv::MakeTempDir("chosen");
  testenv::WriteFile(folder + "/Glyc.vmr", "model");
  QtDialogService service("Velmora7.47");
  // Without native dialogs the picker is a QFileDialog widget that the test can find and drive.
  service.setUseNativeDialogs(false);
  FileDialogRequest request;
  request.caption = "Open";
  request.folder = folder;
  request.filter = "Model files|*.vmr|All files|*.*";

  QStringList filters;
  onNextModal([&](QWidget* w) {
    auto* dialog = qobject_cast<QFileDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    filters = dialog->nameFilters();
    dialog->selectFile(QString::fromStdString(folder + "/Glyc.vmr"));
    static_cast<QDialog*>(dialog)->accept();
  });
  EXPECT_EQ(service.chooseFile(request), folder + "/Glyc.vmr");
  EXPECT_EQ(filters, QStringList({"Model files (*.vmr)", "All files (*)"}));
  // An accepted choice moves the current folder to the chosen file's folder.
  EXPECT_EQ(CurrentFolder(), folder);

  // Going back to the start folder lets the cancel case show that a reject leaves the folder where
  // it was.
  SetCurrentFolder(start);
  onNextModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
  EXPECT_EQ(service.chooseFile(request), std::nullopt);
  EXPECT_EQ(CurrentFolder(), start);
}

TEST(QtDialogs, ColourAndFontDialogsReturnTheChoice) {
  QtDialogService service("Velmora7.47");
  onNextModal([](QWidget* w) {
    auto* dialog = qobject_cast<QColorDialog*>(w);
    ASSERT_NE(dialog, nullptr);
    dialog->setCurrentColor(QColor(0x12, 0x34, 0x56));
    dialog->accept();
  });
  // The colour comes back packed as 0xRRGGBB, so red 0x12, green 0x34 and blue 0x56 give 0x123456.
  EXPECT_EQ(service.chooseColour(0xFF0000, "Colour"), 0x123456u);
  onNextModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
  EXPECT_EQ(service.chooseColour(0xFF0000, "Colour"), std::nullopt);

  FontChoice initial;
  initial.family = "DejaVu Sans";
  initial.pointSize = 12;
  initial.bold = true;
  onNextModal([](QWidget* w) {
    ASSERT_NE(qobject_cast<QFontDialog*>(w), nullptr);
    // Accepting without changes must return the initial family, size and weight.
    static_cast<QDialog*>(w)->accept();
  });
  const std::optional<FontChoice> font = service.chooseFont(initial, "Font");
  ASSERT_TRUE(font);
  EXPECT_EQ(font->family, "DejaVu Sans");
  EXPECT_EQ(font->pointSize, 12);
  EXPECT_TRUE(font->bold);
}

// A caller that gives a colour gets the font dialog with that colour beside it, chosen through the
// colour dialog; the font comes back as it was chosen.
TEST(QtDialogs, TheFontDialogOffersTheCallersColour) {
  QtDialogService service("Velmora7.47");
  FontChoice initial;
  initial.family = "DejaVu Sans";
  initial.pointSize = 11;
  initial.italic = true;
  initial.colour = 0x123456;
  QString before, after;
  onNextModal([&](QWidget* w) {
    // When a colour is given, a separate dialog with this object name is shown in place of the
    // plain QFontDialog.
    ASSERT_EQ(w->objectName(), "FontColourDialog");
    auto* swatch = w->findChild<QWidget*>("FontColourSwatch");
    auto* pick = w->findChild<QPushButton*>("FontColour");
    ASSERT_TRUE(swatch && pick);
    before = swatch->toolTip();
    // Queued before the click, because the click opens the colour dialog and blocks in its event
    // loop.
    onNextModal([](QWidget* c) {
      auto* colours = qobject_cast<QColorDialog*>(c);
      ASSERT_NE(colours, nullptr);
      EXPECT_EQ(colours->currentColor(), QColor(0x12, 0x34, 0x56));
      colours->setCurrentColor(QColor(0xAB, 0xCD, 0xEF));
      colours->accept();
    });
    pick->click();
    after = swatch->toolTip();
    static_cast<QDialog*>(w)->accept();
  });
  const std::optional<FontChoice> font = service.chooseFont(initial, "Font");
  ASSERT_TRUE(font);
  // The swatch tooltip shows the colour as "#" plus lowercase hex digits, so 0x123456 becomes
  // "#123456".
  EXPECT_EQ(before, "#123456");
  EXPECT_EQ(after, "#abcdef");
  EXPECT_EQ(font->colour, std::optional<uint32_t>(0xABCDEF));
  EXPECT_EQ(font->family, "DejaVu Sans");
  EXPECT_EQ(font->pointSize, 11);
  EXPECT_TRUE(font->italic);

  // Cancelled: nothing comes back; without a colour the plain font dialog shows.
  onNextModal([](QWidget* w) { static_cast<QDialog*>(w)->reject(); });
  EXPECT_EQ(service.chooseFont(initial, "Font"), std::nullopt);
  initial.colour.reset();
  onNextModal([](QWidget* w) {
    EXPECT_NE(qobject_cast<QFontDialog*>(w), nullptr);
    static_cast<QDialog*>(w)->accept();
  });
  const std::optional<FontChoice> plain = service.chooseFont(initial, "Font");
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->colour, std::nullopt);
}

// A name typed without its extension gets the default one in the save dialog itself, so the
// dialog asks before a file of the full name is replaced; No keeps the dialog open, Cancel then
// chooses nothing.
TEST(QtDialogs, ASaveDialogAsksBeforeReplacingAFileNamedWithoutItsExtension) {
  const std::string start = CurrentFolder();
  const std::string folder = testenv::MakeTempDir("replace");
  testenv::WriteFile(folder + "/model.vmr", "model");
  QtDialogService service("Velmora7.47");
  service.setUseNativeDialogs(false);
  FileDialogRequest request;
  request.folder = folder;
  request.filter = "VMR|*.vmr|All|*.*";
  request.save = true;
  request.defaultExtension = "vmr";
  // No runs first: the file dialog stays open, and a later action cancels it. Then Yes accepts the
  // full name.
  for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
    SCOPED_TRACE(answer == QMessageBox::Yes ? "Yes" : "No");
    QString asked;
    onNextModal([&](QWidget* w) {
      auto* dialog = qobject_cast<QFileDialog*>(w);
      ASSERT_NE(dialog, nullptr);
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(name, nullptr);
      // The name is typed without ".vmr"; the dialog adds the default extension itself and so
      // finds the existing model.vmr.
      name->setText("model");
      onNextModal([&, dialog](QWidget* question) {
        auto* box = qobject_cast<QMessageBox*>(question);
        ASSERT_NE(box, nullptr);
        asked = box->text();
        box->button(answer)->click();
        // After No the file dialog is still open, so a further action rejects it and chooseFile
        // returns nullopt.
        if (answer == QMessageBox::No) onNextModal([dialog](QWidget*) { dialog->reject(); });
      });
      // Accepting triggers the replace question, which the nested action above answers.
      static_cast<QDialog*>(dialog)->accept();
    });
    const std::optional<std::string> chosen = service.chooseFile(request);
    EXPECT_TRUE(asked.contains("model.vmr")) << asked.toStdString();
    if (answer == QMessageBox::Yes)
      EXPECT_EQ(chosen, folder + "/model.vmr");
    else
      EXPECT_EQ(chosen, std::nullopt);
    // The file's contents are unchanged: choosing a name never writes the file.
    EXPECT_EQ(testenv::ReadFile(folder + "/model.vmr"), "model");
  }
  SetCurrentFolder(start);
}
