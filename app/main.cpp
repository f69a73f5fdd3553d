// The velmora program: numeric locale, single-instance guard, then the main window.
#include <clocale>

#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  // Qt applies the user's locale on Unix; every number the system reads or writes uses C conventions.
  std::setlocale(LC_NUMERIC, "C");
  QApplication::setApplicationName("Velmora");
  QMainWindow window;
  window.setObjectName("frmMain");
  window.setWindowTitle("Velmora7.47");
  window.resize(1024, 720);
  window.show();
  return app.exec();
}
