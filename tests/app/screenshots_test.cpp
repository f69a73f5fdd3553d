// Screenshots of the main pages for the documentation, grabbed from the real windows. Runs only
// when VELMORA_SCREENSHOTS names the folder to write them to:
//   VELMORA_SCREENSHOTS=docs/screenshots xvfb-run -a build/bin/test_app --gtest_filter='Screenshots*'
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QTabWidget>

#include <cstdlib>
#include <string>

#include "app/all_tables_window.h"
#include "app/form/form_controls.h"
#include "app/main_window.h"
#include "app/program.h"
#include "app/qt_form_view.h"
#include "core/store/model_settings.h"
#include "platform/dialogs.h"
#include "support/test_environment.h"

namespace {

TEST(ScreenshotsTest, MainPagesAndEditAndView) {
  const char* target = std::getenv("VELMORA_SCREENSHOTS");
  if (!target) GTEST_SKIP() << "VELMORA_SCREENSHOTS not set";
  QDir().mkpath(target);
  ScriptedDialogService dialogs;
  ScopedDialogService scope(&dialogs);
  ResetModelSettings();
  VelmoraProgram program;
  ASSERT_TRUE(program.Start({}));
  TfrmMain& w = *program.MainWindow();
  const std::string folder = testenv::MakeTempDir("shots");
  const std::string path = folder + "/enzyme.vmr";
  testenv::WriteFile(path, testenv::ReadFile(testenv::ProgramHome() + "/Examples/enzyme.vmr"));
  dialogs.fileAnswers.push_back(path);
  w.findChild<QAction*>("Open1")->trigger();
  w.resize(1000, 720);
  w.show();
  auto save = [&](QWidget* widget, const char* name) {
    QApplication::processEvents();
    widget->raise();
    QApplication::processEvents();
    QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB888);
    EXPECT_TRUE(image.save(QString("%1/%2.png").arg(target, name), "PNG", 9)) << name;
  };
  save(&w, "model");
  w.View().setActivePage(kPageDesigner);
  save(&w, "designer_page");
  w.View().setActivePage(kPageFitter);
  save(&w, "fit_page");

  // An ODE run with the product as a second curve, shown in Edit and View with its legend.
  w.View().setActivePage(kPageOde);
  w.View().setText("Edit19", "P");
  w.View().setChecked("CheckBox30", true);
  w.findChild<QAbstractButton*>("SpeedButton9")->click();
  program.Windows().allTables->resize(900, 620);
  w.findChild<QAbstractButton*>("BitBtn19")->click();
  save(&w, "ode_page");
  save(program.Windows().allTables, "ode_run_chart");
  program.Windows().allTables->PageControl1()->setCurrentIndex(TfrmAllTables::kNetworkTab);
  save(program.Windows().allTables, "edit_and_view");

  dialogs.messageAnswers.push_back(MsgNo);
  w.close();
  program.Finish();
}

}  // namespace
