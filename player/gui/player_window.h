#pragma once
// The player window: opens a diagram through a working copy, reads a visualization data file and
// binds its columns to the figures, plays the frames on its timer (and captures them for the AVI
// writer while recording), prints, scrolls and keeps the play parameters in the diagram's
// "Player" element. The diagram itself is shown by the diagram window in its player flavour.

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "diagram/figure.h"
#include "player/data/avi_maker.h"
#include "player/data/visualization_data.h"
#include "player/gui/avi_save_progress.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QTimer;
class QToolButton;
class TfrmGLMain;
class TglText;
class TglFigure;
class FramePreparation;

// The player's frame timer. The program's runs on the GUI thread's event loop; tests fire a
// stepped one by hand.
class PlayerTimer {
 public:
  virtual ~PlayerTimer() = default;
  virtual void SetEnabled(bool on) = 0;
  virtual bool Enabled() const = 0;
  virtual void SetInterval(int ms) = 0;
  virtual int Interval() const = 0;
  int Tag = 0;  // the frame number
  std::function<void()> OnTimer;
};

// A timer that ticks only when told: Fire() runs one tick while the timer is enabled.
class SteppedPlayerTimer : public PlayerTimer {
 public:
  void SetEnabled(bool on) override { enabled_ = on; }
  bool Enabled() const override { return enabled_; }
  void SetInterval(int ms) override { interval_ = ms; }
  int Interval() const override { return interval_; }
  bool Fire() {
    if (!enabled_ || !OnTimer) return false;
    OnTimer();
    return true;
  }

 private:
  bool enabled_ = false;
  int interval_ = 40;
};

// Where the player window takes its timer from (unset: a message timer).
std::function<std::unique_ptr<PlayerTimer>()>& PlayerTimerFactory();

class TfrmGLPlayer : public QWidget {
 public:
  explicit TfrmGLPlayer(TfrmGLMain* owner);
  ~TfrmGLPlayer() override;

  // Open scheme, Open data, play, pause, stop.
  void BitBtn4Click();
  void BitBtn1Click();
  void BitBtn2Click();
  void BitBtn8Click();
  void BitBtn7Click();
  void BitBtn6Click();
  // "Create AVI file": a new AVI writer and the video's file; the next play records into it.
  void BitBtn3Click();
  void Timer1Timer();
  // Colour buttons: "Vup", "Cup", "Vdown", "Vnull".
  void BitBtn10Click();
  void BitBtn9Click();
  void BitBtn11Click();
  void BitBtn5Click();
  // Scroll buttons: top, bottom, left, right of the cross.
  void SpeedButton15Click();
  void SpeedButton17Click();
  void SpeedButton16Click();
  void SpeedButton18Click();
  void Edit18Change();
  void Edit16Exit();
  void Edit17Exit();

  void StoreOptions();
  // A recording under way ends as Stop ends it (one more frame, then the video saved to its file),
  // for the diagram window that is closing.
  void EndRecording();
  // A private working copy of the diagram path (its name and TempSuffix, then unique letters);
  // empty, after the message, when it cannot be made.
  QString makeWorkingCopy(const QString& path);
  void removeWorkingCopy();
  void LoadOptions();
  void ShowScaleLabels(int mode);
  // The visible part of the canvas in the diagram panel's pixels (y from the top).
  void ComputeCaptureRectangle();
  // The frame (one tick) copied from the diagram panel, cut to the capture rectangle.
  AviFrame CaptureFrame() const;
  // The save's progress window, made hidden beside this window on the diagram window; null once
  // it is gone.
  TfrmAviSaveProgress* AviSaveProgress() const { return aviSaveProgress_; }

  // Controls.
  QTabWidget* PageControl1 = nullptr;
  QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr, *BitBtn3 = nullptr, *BitBtn4 = nullptr;
  QPushButton *BitBtn5 = nullptr, *BitBtn6 = nullptr, *BitBtn7 = nullptr, *BitBtn8 = nullptr;
  QPushButton *BitBtn9 = nullptr, *BitBtn10 = nullptr, *BitBtn11 = nullptr;
  QCheckBox* CheckBox1 = nullptr;
  QToolButton *SpeedButton15 = nullptr, *SpeedButton16 = nullptr, *SpeedButton17 = nullptr,
              *SpeedButton18 = nullptr;
  QLineEdit* Edit[19] = {};  // Edit[1] .. Edit[18]
  QLabel* LabelEdit9 = nullptr;
  QLabel* LabelEdit13 = nullptr;
  QGroupBox* GroupBoxProgressBar = nullptr;
  std::unique_ptr<PlayerTimer> Timer1;

  // Window state.
  QString SchemeFileName;
  QString TempSuffix = QStringLiteral("_temp");
  QString WorkingCopyName;  // the working copy in the private folder, empty when none
  VisualizationData Data;   // Series, SeriesNames, SpeciesCount, ReactionCount, RowCount
  std::vector<bool> SeriesFlags;
  std::vector<std::vector<double>> FrameValues;
  int FrameCount = 0;
  double TimeStep = 0;
  bool DataFits = false;
  bool Recording = false;
  bool StopRequested = false;
  bool PauseRequested = false;
  bool MakePlayerFigures = false;
  bool BadParameter = false;
  bool LoadFailed = false;
  int RectangleMode = 0;
  double Vmax = 0, Vmin = 0, Cmax = 0, Cmin = 0, HeightV = 0, RadiusC = 0, Epsilon = 0;
  double MaxCombineHeight = 0;
  TColor ColorNear = 0x000000;
  TColor ColorDown = 0x00FFFF;
  TColor ColorSpecies = 0xFF0000;
  TColor ColorUp = 0x008000;
  TColor ColorCapped = 0x0000FF;
  int ProgressBarIndex = 0, PauseTextIndex = 0, CaptionTextIndex = 0;  // 1-based list positions
  int ProgressLength = 200;
  int CaptureLeft = 0, CaptureTop = 0, CaptureWidth = 0, CaptureHeight = 0;
  int RecordedFrame = 0;
  std::unique_ptr<TAviMaker> AviMaker;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void clearData();
  void chooseColour(TColor& colour);
  void scroll(bool horizontal, int delta);
  void playerFigurePosition(bool x);
  void preview();
  // A text at list position (1-based) that is no arrow's end, no rectangle's label and none of the
  // player's own texts: it may be the label of a species in no reaction.
  bool IsSpeciesOwnLabel(const TglText& text, int position) const;
  void circleRule(TglFigure* text, int f);
  void arrowRule(TglFigure* text, int f);
  void rectangleRule(TglFigure* rectangle, int column, double r);
  TColor signColour(double r) const;
  double capToHeight(double r, const IxmlPen& pen, const IxmlBrush& brush) const;
  void drawFigure(TglFigure* figure);
  void endOfPlay();
  // Runs a play's preparation; a long one goes on with the window answering and only Stop acting.
  // False when it was stopped or the diagram window closed meanwhile (nothing plays then).
  bool prepareFrames(FramePreparation& preparation);
  void captureStep();
  void setTransport(bool play, bool pauseStop);
  void setOpeners(bool enabled);
  // The progress window, made again on the diagram window when it is gone.
  TfrmAviSaveProgress& aviSaveProgressWindow();
  // The combine arrow that owns an arrow (TglCanvas::CombineArrowOf), looked up in an index made
  // once per preview and per frame.
  TglFigure* combineArrowOf(TglFigure* arrow) const;
  TfrmGLMain* main_;
  QPointer<TfrmAviSaveProgress> aviSaveProgress_;
  QHash<uint32_t, TglFigure*> combineOwners_;
  bool preparing_ = false;  // a long play's frames are being prepared
};

// The text the window shows for a number (general format, up to 15 significant digits).
QString PlayerNumberText(double value);
