#pragma once
// The windows the program makes once at start-up, as children of the main window. The program owns
// this record; the main window and its controllers read it for the window they need. A handle reads
// null before start-up made its window and after the window is gone.

#include <QPointer>

class TOptionsForm;
class TfrmAllTables;
class TfrmElementsInfo;
class TfrmFBAForm;
class TfrmTOfM;

struct AppWindows {
  QPointer<TfrmTOfM> tofm;
  QPointer<TfrmFBAForm> fba;
  QPointer<TfrmAllTables> allTables;
  QPointer<TOptionsForm> options;
  QPointer<TfrmElementsInfo> elementsInfo;
};
