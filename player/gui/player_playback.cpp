// The player window's data load and binding, the play, pause and stop buttons, the frame tick and
// the capture of frames for the AVI writer.
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>
#include <stdexcept>

#include "diagram/canvas.h"
#include "diagram/editor/editor_window.h"
#include "diagram/figure_clipboard.h"
#include "diagram/gl/arrow.h"
#include "diagram/gl/opengl_panel.h"
#include "diagram/gl/shapes.h"
#include "diagram/gl/text_figure.h"
#include "platform/dialogs.h"
#include "platform/numeric.h"
#include "player/data/data_binding.h"
#include "player/data/frame_values.h"
#include "player/gui/avi_capture.h"
#include "player/gui/player_common.h"
#include "player/gui/player_messages.h"
#include "player/gui/player_window.h"

namespace {

using player_gui::figureAt;
using player_gui::floatOf;
using player_gui::intOf;

// Reads the canvas's figure list again at each call, so loops that test `figures().Count()` on
// every pass also see figures added while they run.
TglListFigures& figures() {
  return Diagram().GLCanvas->Figures();
}

// circleRule places the radius point at the centre plus `FloatToInt(r)` times this factor on both
// x and y.
constexpr double kRadiusFactor = 0.70710706237320686;

// An edit's whole number of any size (what the integer edits take, without their 32-bit bound).
std::optional<long double> wholeNumberOf(const QLineEdit* edit) {
  // An edit that already converts as an int is returned as it is; only the other texts are checked
  // digit by digit.
  if (const auto value = intOf(edit)) return *value;
  const std::string text = edit->text().trimmed().toStdString();
  // `digits` is 1 when the text opens with a sign, so the digit check skips that sign. An empty
  // text, or "+" or "-" alone, has `size() == digits` and is refused. "-12" checks "12".
  const std::size_t digits = text.empty() || (text[0] != '+' && text[0] != '-') ? 0 : 1;
  if (text.size() == digits ||
      !std::all_of(text.begin() + long(digits), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  // Past the digit check, strtold converts the whole text, sign included. For example,
  // "3000000000" gives 3e9 where intOf gives nothing.
  return std::strtold(text.c_str(), nullptr);
}

}  // namespace

// ---- Open data ----

void TfrmGLPlayer::BitBtn1Click() {
  // Reset before the dialog. A cancelled choice returns at once, keeping the earlier data and
  // button states.
  LoadFailed = false;
  FileDialogRequest request;
  request.caption = "Open file sheme";
  request.filter = "1|*.plt|All files|*.*";
  const auto chosen = Dialogs().chooseFile(request);
  if (!chosen) return;
  // The earlier data is dropped before the canvas is checked, so a missing diagram also leaves the
  // player with none.
  clearData();
  TglCanvas* c = Diagram().GLCanvas;
  // A diagram that failed to open leaves nothing to bind to.
  if (!c || !Diagram().ShemaDoc) return;
  try {
    VisualizationData data;
    VisualizationRefusal refusal = VisualizationRefusal::None;
    // The read reports its text and, separately, the kind of refusal. Only the time-column refusal
    // is handled apart from other errors.
    const std::string error = ReadVisualizationData(*chosen, data, &refusal);
    if (refusal == VisualizationRefusal::TimeColumn) {
      // Said in the message itself, by its row: the file reads, but cannot be played.
      LoadFailed = true;
      BitBtn2->setEnabled(false);
      ShowMessage(QString::fromLatin1(kTimeColumnRefusedText)
                      .arg(QString::fromStdString(*chosen), QString::fromStdString(error))
                      .toStdString(),
                  QApplication::applicationName().toStdString().c_str(), MsgIcon::Error);
      return;
    }
    // Any other read error goes to the catch below, which copies it with the file name to the
    // clipboard.
    if (!error.empty()) throw std::runtime_error(error);
    Data = std::move(data);
    // Edits 1 to 6 show the data's ranges. Edits 7, 8, 11 and 12 are the play bounds that
    // BitBtn2Click reads, reset at each load to the same V and C ranges.
    const VisualizationRanges ranges = ComputeRangesAndClampSpecies(Data);
    Edit[1]->setText(PlayerNumberText(ranges.Vmax));
    Edit[2]->setText(PlayerNumberText(ranges.Vmin));
    Edit[3]->setText(PlayerNumberText(ranges.Cmax));
    Edit[4]->setText(PlayerNumberText(ranges.Cmin));
    Edit[5]->setText(PlayerNumberText(ranges.Tmax));
    Edit[6]->setText(PlayerNumberText(ranges.Tmin));
    Edit[7]->setText(PlayerNumberText(ranges.Vmax));
    Edit[8]->setText(PlayerNumberText(ranges.Vmin));
    Edit[11]->setText(PlayerNumberText(ranges.Cmax));
    Edit[12]->setText(PlayerNumberText(ranges.Cmin));

    // The binding's facts in figure-list order.
    std::vector<TglCombineArrow*> combineArrows;
    // `combines` and `combineArrows` are filled together, so index k names the same combine arrow
    // in both, as ReactionOfCombine does after binding.
    std::vector<BindingCombineArrow> combines;
    std::vector<BindingText> texts;
    // The binding gets each text's 1-based position (i + 1), the numbering of PauseTextIndex and
    // CaptionTextIndex.
    for (int i = 0; i < c->Figures().Count(); ++i) {
      TglFigure* figure = c->Figures().GetItem(i);
      if (auto* ca = dynamic_cast<TglCombineArrow*>(figure)) {
        combineArrows.push_back(ca);
        combines.push_back(
            {double(ca->Node.Get_Height()), !ca->BeginArrowList.isEmpty() || !ca->EndArrowList.isEmpty()});
      } else if (auto* text = dynamic_cast<TglText*>(figure)) {
        texts.push_back({text->Node.Get_Caption().toStdString(), text->ArrowId > 0, text->RectId > 0,
                         IsSpeciesOwnLabel(*text, i + 1)});
      }
    }
    // The time range is read back from the edits just filled. A missing value binds as 0 but is
    // refused once the arrows are named.
    const auto tmax = floatOf(Edit[5]);
    const auto tmin = floatOf(Edit[6]);
    const DataBinding binding =
        BindVisualizationData(Data, combines, texts, tmax.value_or(0), tmin.value_or(0));
    // Kept even when the binding reports an error, since it is stored before the error check.
    MaxCombineHeight = binding.MaxCombineHeight;
    // Each combine arrow is recoloured ColorUp before the reaction count is checked. The loop ends
    // at the first combine arrow with no reaction name, so later ones are left as they were.
    for (size_t k = 0; k < combineArrows.size(); ++k) {
      TglCombineArrow* ca = combineArrows[k];
      const IxmlPen pen = ca->Node.Get_Pen();
      const IxmlBrush brush = ca->Node.Get_Brush();
      // The colours are compared before the brush changes: an outline drawn in the fill colour
      // keeps following it.
      if (pen.Get_Color() == brush.Get_Color()) pen.Set_Color(ColorUp);
      brush.Set_Color(ColorUp);
      if (k >= binding.ReactionOfCombine.size()) break;
      for (const QList<TglArrow*>* list : {&ca->BeginArrowList, &ca->EndArrowList})
        for (TglArrow* arrow : *list) {
          if (!arrow) continue;
          // This compares the combine's colours after they were set. It holds when its outline was
          // recoloured, or when the outline was already ColorUp.
          if (pen.Get_Color() == brush.Get_Color()) arrow->Node.Get_Pen().Set_Color(ColorUp);
          // OwnerId ties the member arrow to its combine. preview builds the column name
          // "V[OwnerId]" from it, and arrowRule finds the combine by it.
          arrow->OwnerId = int32_t(ca->Id());
          arrow->Node.Get_Brush().Set_Color(ColorUp);
          // The column that arrowRule looks up for this arrow on every tick.
          arrow->SeriesName = QString::fromStdString(binding.ReactionOfCombine[k]);
        }
    }
    // Thrown only after the arrows were renamed and recoloured, so those changes stay on the
    // canvas.
    if (!binding.Error.empty()) throw std::runtime_error(binding.Error);
    if (!tmax || !tmin) throw std::runtime_error("invalid time range");
    SeriesFlags = binding.SeriesFlags;
    DataFits = binding.DataFits;
    RectangleMode = binding.RectangleMode;
    // Returns from inside the try, so the play button's state is left as it was. DataFits stays
    // false, and BitBtn2Click then refuses to play.
    if (!DataFits) {
      ShowMessage(kDimensionText, kNoCaption);
      return;
    }
    ShowScaleLabels(RectangleMode);
  } catch (const std::exception& error) {
    // Falls through to the enabling step below, which turns play off.
    LoadFailed = true;
    // The message only points to the clipboard, which says what failed and in which file.
    EditorClipboard().SetData(QStringLiteral("text/plain"), (*chosen + ": " + error.what()).c_str());
    ShowMessage(kLoadErrorCopiedText, QApplication::applicationName().toStdString().c_str(), MsgIcon::Error);
  }

  BitBtn2->setEnabled(!LoadFailed);
  if (LoadFailed) return;
  const IxmlGLShema& root = Diagram().ShemaDoc;
  // The origin of the progress bar and the caption. A refused value leaves those figures where
  // AddFigure put them and is reported once.
  const auto x0 = intOf(Edit[16]);
  const auto y0 = intOf(Edit[17]);
  // The player's own figures are added on the first successful load only. Later loads just rewind
  // the progress point.
  if (MakePlayerFigures) {
    // Arial 12 is set as the document's current font before the texts are added.
    const IxmlFont font = root.Get_CurFont();
    font.Set_Name(QStringLiteral("Arial"));
    font.Set_Size(12);
    bool wrong = false;
    auto* pause = dynamic_cast<TglText*>(c->AddFigure(5));
    if (pause) {
      pause->ApplyCurrentStyle();
      // Taken as Count() right after AddFigure: the 1-based position of the last figure, the
      // numbering figureAt and IsSpeciesOwnLabel receive.
      PauseTextIndex = c->Figures().Count();
      // Empty until a tick sees a pause. It sits 100 left of the canvas's right edge and 20 down.
      pause->Node.Set_Caption(QString());
      pause->Node.Get_Position().Set_x(float(root.Get_WidthCanvas()) - 100);
      pause->Node.Get_Position().Set_y(20);
      pause->UpdateExtent();
    }
    auto* caption = dynamic_cast<TglText*>(c->AddFigure(5));
    if (caption) {
      caption->ApplyCurrentStyle();
      CaptionTextIndex = c->Figures().Count();
      caption->Node.Set_Caption(Edit[18]->text());
      // The caption goes 10 right and 20 below the bar's origin. Its y is moved only when x
      // converts as well.
      if (x0) {
        caption->Node.Get_Position().Set_x(float(*x0 + 10));
        if (y0) caption->Node.Get_Position().Set_y(float(*y0 + 20));
      }
      wrong = wrong || !x0 || !y0;
      caption->UpdateExtent();
      c->InvalidateTexts();
    }
    // The bar's begin and progress points start at (x0, y0) and its end lies ProgressLength to the
    // right. Each tick moves only the progress point.
    auto* bar = dynamic_cast<TglProgressBar*>(c->AddFigure(10));
    if (bar) {
      ProgressBarIndex = c->Figures().Count();
      bar->ApplyCurrentStyle();
      bar->RebuildLists = true;
      if (x0 && y0) {
        const float x = float(*x0), y = float(*y0);
        bar->Node.Get_PointBegin().Set_x(x);
        bar->Node.Get_PointBegin().Set_y(y);
        bar->Node.Get_PointEnd().Set_x(x + float(ProgressLength));
        bar->Node.Get_PointEnd().Set_y(y);
        bar->Node.Get_PointProgress().Set_x(x);
        bar->Node.Get_PointProgress().Set_y(y);
      }
      wrong = wrong || !x0 || !y0;
      drawFigure(bar);
    }
    MakePlayerFigures = false;
    GroupBoxProgressBar->show();
    if (wrong) ShowMessage(kWrongValueText, kNoCaption);
  } else if (auto* bar = dynamic_cast<TglProgressBar*>(figureAt(ProgressBarIndex))) {
    if (x0) {
      bar->Node.Get_PointProgress().Set_x(float(*x0));
    } else {
      ShowMessage(kWrongValueText, kNoCaption);
    }
  }
  RedrawViews();
}

// True for a text tied to neither an arrow nor a rectangle that is not the pause or caption text
// added by the load. `position` is 1-based.
bool TfrmGLPlayer::IsSpeciesOwnLabel(const TglText& text, int position) const {
  return text.ArrowId <= 0 && text.RectId <= 0 && position != PauseTextIndex && position != CaptionTextIndex;
}

// ---- Play, pause, stop ----

void TfrmGLPlayer::ComputeCaptureRectangle() {
  const CaptureRectangle r = DiagramCaptureRectangle(*main_);
  CaptureLeft = r.Left;
  CaptureTop = r.Top;
  CaptureWidth = r.Width;
  CaptureHeight = r.Height;
}

AviFrame TfrmGLPlayer::CaptureFrame() const {
  return CaptureDiagramFrame(*main_);
}

void TfrmGLPlayer::BitBtn2Click() {
  if (preparing_) return;  // a play being prepared does not start again inside its own wait
  BadParameter = false;
  // The diagram window's own timer is stopped; the player's Timer1 is handled below.
  main_->Timer1->stop();
  // The play parameters are read only while the data fits. Once DataFits is false, a new load is
  // needed before they are read again.
  if (DataFits) {
    if (AviMaker) {
      ComputeCaptureRectangle();
      // The video shows the whole canvas, not the panel's part of it: its size is the frames'.
      const QSize frame = RecordedFrameSize(*main_);
      PrepareAviMaker(*AviMaker, {0, 0, frame.width(), frame.height()});
    }
    // Each edit paired with the field it sets and the name shown if it holds no number.
    const struct {
      QLineEdit* edit;
      double* field;
      const char* name;
    } parameters[] = {{Edit[7], &Vmax, "Vmax"},        {Edit[8], &Vmin, "Vmin"},
                      {Edit[11], &Cmax, "Cmax"},       {Edit[12], &Cmin, "Cmin"},
                      {Edit[9], &HeightV, "Height V"}, {Edit[13], &RadiusC, "Radius C"},
                      {Edit[15], &Epsilon, "Epsilon"}};
    for (const auto& p : parameters) {
      const auto v = floatOf(p.edit);
      if (!v) {
        BadParameter = true;
        // The message names the play parameter that holds no number.
        ShowMessage(
            std::string(kWrongValueText) + "\n\n" + p.name + ": \"" + p.edit->text().toStdString() + "\"",
            kNoCaption);
        // Fields before the bad one are already stored; later ones keep their previous values.
        break;
      }
      *p.field = *v;
    }
    // In arrow mode, without resizing combine arrows, the height is capped at the tallest combine
    // arrow. For example, 80 with a tallest of 50 becomes 50, written back to the edit.
    if (RectangleMode == 0 && HeightV > MaxCombineHeight && !CheckBox1->isChecked()) {
      HeightV = MaxCombineHeight;
      Edit[9]->setText(PlayerNumberText(HeightV));
    }
  }
  // Equal bounds leave a scale with no width.
  if (Vmax == Vmin || Cmax == Cmin) DataFits = false;
  if (!DataFits) {
    ShowMessage(kDimensionText, kNoCaption);
    return;
  }
  // A paused play resumes here. Frames and Timer1->Tag are kept, so nothing is prepared again and
  // the next tick draws the following frame.
  if (PauseRequested) {
    Timer1->SetEnabled(true);
    PauseRequested = false;
    setTransport(false, true);
    if (auto* pause = dynamic_cast<TglText*>(figureAt(PauseTextIndex))) {
      pause->Node.Set_Caption(QString());
      pause->UpdateExtent();
    }
    Diagram().GLCanvas->InvalidateTexts();
    return;
  }

  // The play length: a Cadr/sec of 0 is a division by zero; a length that does not convert, or
  // whose frame count is below 2 (the preview shows frame 1) or beyond the counter, is a wrong
  // value. Either way nothing starts and the earlier length stays.
  const auto cps = intOf(Edit[14]);
  if (cps && *cps == 0) {
    ErrorBox(kDivisionByZeroText);
    return;
  }
  const auto tavi = intOf(Edit[10]);
  // Multiplied in 64 bits. For example, 10 s at 25 frames a second gives 250 frames; a failed edit
  // gives 0, refused below.
  const int64_t frames = cps && tavi ? int64_t(*tavi) * *cps : 0;
  const auto t5 = floatOf(Edit[5]);
  const auto t6 = floatOf(Edit[6]);
  // Whole numbers past 32 bits in either edit (a length of 2^31 s at 1 frame a second) count too.
  const auto wideTavi = wholeNumberOf(Edit[10]);
  const auto wideCps = wholeNumberOf(Edit[14]);
  // Positive values only, so a negative pair whose product is positive never reaches the size
  // refusal.
  const long double wideFrames =
      wideTavi && wideCps && *wideTavi > 0 && *wideCps > 0 ? *wideTavi * *wideCps : 0;
  if (wideFrames > INT32_MAX && t5 && t6) {
    // Past the frame counter is far past the prepared frames' limit: refused as any play beyond it.
    ErrorBox(FrameTableTooLargeText(wideFrames, Data.ColumnCount()).c_str());
    return;
  }
  // For example, 1 s at 1 frame a second gives 1 frame and is refused.
  if (!cps || !tavi || frames < 2 || !t5 || !t6) {
    BadParameter = true;
    ShowMessage(kWrongValueText, kNoCaption);
    return;
  }
  // Whole milliseconds: 25 frames a second gives 40 ms, and any rate above 1000 gives 0.
  Timer1->SetInterval(1000 / *cps);
  FrameCount = int(frames);
  // For example, Tmax 10 and Tmin 0 over 250 frames gives a step of 0.04 per frame.
  TimeStep = (*t5 - *t6) / FrameCount;
  try {
    FrameScales scales;
    scales.Vmax = Vmax;
    scales.Vmin = Vmin;
    scales.Cmax = Cmax;
    scales.Cmin = Cmin;
    scales.HeightV = HeightV;
    scales.RadiusC = RadiusC;
    scales.RectangleMode = RectangleMode == 1;
    FramePreparation preparation(Data, scales, FrameCount, TimeStep, kFrameValuesFile);
    // False when Stop was pressed or the diagram window closed during a long preparation. The
    // timer is then left as prepareFrames set it.
    if (!prepareFrames(preparation)) return;
    FrameValues = preparation.TakeFrames();
    // Every column is made free again, so preview's lookups each claim a column once.
    SeriesFlags.assign(Data.ColumnCount(), true);
    preview();
  } catch (const std::bad_alloc&) {
    ErrorBox(FramesOutOfMemoryText(FrameCount, Data.ColumnCount()).c_str());
    return;
  } catch (const std::exception& e) {
    ErrorBox(e.what());
    return;
  }
  Timer1->SetEnabled(true);
  setTransport(false, true);
  setOpeners(false);
}

void TfrmGLPlayer::BitBtn8Click() {
  // Only asks. The next tick stops the timer and shows "Pause", and play stays enabled so
  // BitBtn2Click resumes.
  PauseRequested = true;
  BitBtn2->setEnabled(true);
  BitBtn7->setEnabled(false);
  BitBtn8->setEnabled(false);
}

void TfrmGLPlayer::BitBtn7Click() {
  // Read by the next tick, which also rewinds Timer1->Tag to 0. prepareFrames also checks it while
  // frames are being prepared.
  StopRequested = true;
  setTransport(true, false);
  setOpeners(true);
}

TColor TfrmGLPlayer::signColour(double r) const {
  // With Epsilon 0.1: 0.5 gives ColorUp, -0.5 gives ColorDown and 0.05 gives ColorNear. Exactly
  // ±Epsilon counts as up or down.
  if (r >= Epsilon) return ColorUp;
  if (r <= -Epsilon) return ColorDown;
  return ColorNear;
}

TglFigure* TfrmGLPlayer::combineArrowOf(TglFigure* arrow) const {
  // Only arrows that are combine parts are looked up in combineOwners_. Any other figure, or a
  // member with no entry, is returned as it is, so a cast to a combine arrow fails for it.
  if (!arrow || arrow->GetKindName() != QLatin1String("Arrow") || !arrow->IsCombinePart()) return arrow;
  return combineOwners_.value(arrow->Id(), arrow);
}

void TfrmGLPlayer::preview() {
  // Draws frame index 1. The `at` calls throw out_of_range on too few values, which BitBtn2Click
  // reports as an error.
  TglCanvas* c = Diagram().GLCanvas;
  // Refreshed so combineArrowOf sees the canvas as it is now.
  combineOwners_ = c->CombineArrowsByMember();
  const int count = c->Figures().Count();
  // The arrows' end texts first; then a species that no end text carries takes its circle round a
  // label of its own (a species in no reaction), never round the player's own texts.
  for (int i = 0; i < 2 * count; ++i) {
    // Both passes walk the same list through `i % count`. The second pass looks only at columns 1
    // to SpeciesCount.
    const bool ownLabels = i >= count;
    auto* text = dynamic_cast<TglText*>(c->Figures().GetItem(i % count));
    if (!text) continue;
    if (ownLabels ? !IsSpeciesOwnLabel(*text, i % count + 1) : text->ArrowId <= 0) continue;
    const std::string caption = text->Node.Get_Caption().toStdString();
    bool found = false;
    double a = 0;
    for (int w = ownLabels ? 1 : 0; w < (ownLabels ? Data.SpeciesCount + 1 : Data.ColumnCount()); ++w)
      if (Data.SeriesNames[w] == caption && SeriesFlags[w]) {
        // A column is taken by the first text whose caption matches; a later text with the same
        // caption finds nothing.
        SeriesFlags[w] = false;
        a = FrameValues.at(w).at(1);
        found = true;
      }
    if (found) {
      auto* circle = dynamic_cast<TglCircle*>(figureAt(text->CircleIndex));
      // A circle is made when the text has no index or its index no longer holds a circle.
      // CircleIndex keeps the same 1-based numbering as the player's texts.
      if (text->CircleIndex < 0 || !circle) {
        circle = dynamic_cast<TglCircle*>(c->AddFigure(3));
        if (circle) {
          text->CircleIndex = c->Figures().Count();
          circle->ApplyCurrentStyle();
          circle->Node.Get_Brush().Set_KTransparent(15);
          circle->ListCompiled = false;
          circle->RebuildLists = true;
          circle->Node.Get_Brush().Set_Color(ColorSpecies);
          circle->Node.Get_Pen().Set_Visible(false);
        }
      }
      if (circle) {
        const IxmlPoint position = text->Node.Get_Position();
        // Centred on the text's extent. The radius point is offset by the whole value on both
        // axes, without circleRule's factor.
        const double cx = position.Get_x() + text->ExtentWidth / 2;
        const double cy = position.Get_y() + text->ExtentHeight / 2;
        circle->Node.Get_PointCenter().Set_x(float(cx));
        circle->Node.Get_PointCenter().Set_y(float(cy));
        circle->Node.Get_PointRadius().Set_x(float(float(cx) + FloatToInt(a)));
        circle->Node.Get_PointRadius().Set_y(float(float(cy) + FloatToInt(a)));
        circle->Node.Get_Brush().Set_Color(ColorSpecies);
        RedrawViews();
      }
    }
    if (auto* arrow = dynamic_cast<TglArrow*>(figureAt(text->ArrowIndex))) {
      arrow->RebuildLists = true;
      // The rate column of the arrow's combine. For example, OwnerId 7 looks for "V[7]"; with
      // duplicates the last match wins.
      const std::string name = "V[" + std::to_string(arrow->OwnerId) + "]";
      bool bound = false;
      double b = 0;
      for (int g = 0; g < Data.ColumnCount(); ++g)
        if (Data.SeriesNames[g] == name) {
          b = FrameValues.at(g).at(1);
          bound = true;
        }
      if (bound) {
        TglFigure* owner = combineArrowOf(arrow);
        auto* combine = dynamic_cast<TglCombineArrow*>(owner);
        // When resizing, the member arrow is drawn flat (height 2) and the combine takes the
        // value's height. Otherwise the arrow takes the value with a minimum of 2 and the combine
        // copies it.
        if (CheckBox1->isChecked()) {
          arrow->Node.Set_Height(2);
          drawFigure(arrow);
          RedrawViews();
          if (combine) {
            combine->Node.Get_Brush().Set_Color(arrow->Node.Get_Brush().Get_Color());
            combine->Node.Set_Height(FloatToInt(b));
            drawFigure(combine);
            RedrawViews();
          }
        } else {
          arrow->Node.Set_Height(std::max(FloatToInt(b), 2));
          drawFigure(arrow);
          RedrawViews();
          if (combine) {
            combine->Node.Get_Brush().Set_Color(arrow->Node.Get_Brush().Get_Color());
            combine->Node.Set_Height(arrow->Node.Get_Height());
            drawFigure(combine);
            RedrawViews();
          }
        }
      }
    }
    // Every column with the text's caption is applied in turn, so the last one decides the height.
    if (text->RectIndex > 0) {
      if (auto* rectangle = dynamic_cast<TglRectangle*>(figureAt(text->RectIndex))) {
        rectangle->RebuildLists = true;
        for (int j = 0; j < Data.ColumnCount(); ++j)
          if (Data.SeriesNames[j] == caption) rectangleRule(rectangle, j, FrameValues.at(j).at(1));
        drawFigure(rectangle);
        RedrawViews();
      }
    }
  }
}

// A value above HeightV is drawn at HeightV with a visible outline in the capped colour; below it
// the outline takes the fill colour.
double TfrmGLPlayer::capToHeight(double r, const IxmlPen& pen, const IxmlBrush& brush) const {
  // `!(r > HeightV)` also sends a NaN value down the uncapped path.
  if (!(r > HeightV)) {
    pen.Set_Color(brush.Get_Color());
    return r;
  }
  pen.Set_Visible(true);
  pen.Set_Color(ColorCapped);
  return HeightV;
}

void TfrmGLPlayer::rectangleRule(TglFigure* figure, int column, double r) {
  auto* rectangle = static_cast<TglRectangle*>(figure);
  const IxmlPen pen = rectangle->Node.Get_Pen();
  const IxmlBrush brush = rectangle->Node.Get_Brush();
  // Columns up to SpeciesCount take the sign colour; later columns are always ColorSpecies.
  brush.Set_Color(column <= Data.SpeciesCount ? signColour(r) : ColorSpecies);
  r = capToHeight(r, pen, brush);
  // The rectangle grows from Point1. For example, Point1 y 100 and a value of 30 put Point2 at y
  // 130.
  rectangle->Node.Get_Point2().Set_y(float(rectangle->Node.Get_Point1().Get_y() + r));
}

void TfrmGLPlayer::circleRule(TglFigure* figure, int f) {
  auto* text = static_cast<TglText*>(figure);
  // Only texts given a circle, by preview or an earlier load, take part.
  if (text->CircleIndex <= 0) return;
  auto* circle = dynamic_cast<TglCircle*>(figureAt(text->CircleIndex));
  if (!circle) return;
  circle->RebuildLists = true;
  const std::string caption = text->Node.Get_Caption().toStdString();
  bool found = false;
  double r = 0;
  const IxmlPen pen = circle->Node.Get_Pen();
  for (int j = 0; j < Data.ColumnCount(); ++j) {
    // Timer1Timer frees every column before each arrow-mode tick, so here too a column goes to the
    // first matching text.
    if (Data.SeriesNames[j] != caption || !SeriesFlags[j]) continue;
    SeriesFlags[j] = false;
    r = FrameValues[j][f];
    // Above RadiusC the value is drawn at RadiusC with a visible outline in ColorCapped; below it
    // the outline is hidden.
    if (r > RadiusC) {
      r = RadiusC;
      pen.Set_Visible(true);
      pen.Set_Color(ColorCapped);
    } else {
      pen.Set_Visible(false);
    }
    found = true;
  }
  if (!found) return;
  const IxmlPoint centre = circle->Node.Get_PointCenter();
  // For example, r 20 offsets the radius point by 20 × kRadiusFactor on each axis.
  const double d = FloatToInt(r) * kRadiusFactor;
  circle->Node.Get_PointRadius().Set_x(float(centre.Get_x() + d));
  circle->Node.Get_PointRadius().Set_y(float(centre.Get_y() + d));
}

void TfrmGLPlayer::arrowRule(TglFigure* figure, int f) {
  auto* text = static_cast<TglText*>(figure);
  if (text->ArrowIndex <= 0) return;
  auto* arrow = dynamic_cast<TglArrow*>(figureAt(text->ArrowIndex));
  if (!arrow) return;
  arrow->RebuildLists = true;
  // The reaction name bound at load. Unlike circles, no column flags are used, so every text
  // pointing at this arrow applies it.
  const std::string name = arrow->SeriesName.toStdString();
  const bool resize = CheckBox1->isChecked();
  const IxmlPen pen = arrow->Node.Get_Pen();
  const IxmlBrush brush = arrow->Node.Get_Brush();
  bool found = false;
  double r = 0;
  for (int j = 0; j < Data.ColumnCount(); ++j) {
    if (Data.SeriesNames[j] != name) continue;
    r = FrameValues[j][f];
    // When resizing, the arrow keeps its colour and height; the combine found by OwnerId takes the
    // value. Otherwise the value sets the arrow's colour and capped height.
    if (resize) {
      brush.Set_Color(ColorUp);
    } else {
      brush.Set_Color(signColour(r));
      r = capToHeight(r, pen, brush);
    }
    found = true;
  }
  if (found) {
    if (resize) {
      if (TglCombineArrow* combine = FindCombineArrowById(uint32_t(arrow->OwnerId))) {
        combine->Node.Get_Brush().Set_Color(ColorUp);
        combine->Node.Set_Height(std::max(FloatToInt(r), 2));
      }
    } else {
      arrow->Node.Set_Height(std::max(FloatToInt(r), 2));
      if (auto* combine = dynamic_cast<TglCombineArrow*>(combineArrowOf(arrow))) {
        combine->Node.Get_Brush().Set_Color(brush.Get_Color());
        combine->Node.Set_Height(arrow->Node.Get_Height());
      }
    }
  }
  RedrawViews();
}

void TfrmGLPlayer::Timer1Timer() {
  DiagramContext& d = Diagram();
  // A tick with no diagram or canvas does nothing, not even advance.
  if (!d.ShemaDoc || !d.GLCanvas) return;
  d.ShemaDoc.Get_CurPen().Set_Visible(false);
  if (BadParameter || !DataFits) return;
  // Tag is the frame last drawn; preview drew frame 1. With 250 frames, ticks draw frames 1 to 249
  // and the play then ends.
  if (Timer1->Tag < FrameCount - 1) {
    const int f = ++Timer1->Tag;
    // For example, a ProgressLength of 200 over 250 frames moves the bar 0.8 per frame.
    const double step = double(ProgressLength) / FrameCount;
    const auto progress = [&](TglFigure* figure) {
      auto* bar = static_cast<TglProgressBar*>(figure);
      bar->RebuildLists = true;
      bar->Node.Get_PointProgress().Set_x(float(bar->Node.Get_PointBegin().Get_x() + f * step));
    };
    // Arrow mode frees the columns and refreshes the combine owners each tick, before any text
    // claims them.
    if (RectangleMode == 0) {
      SeriesFlags.assign(Data.ColumnCount(), true);
      combineOwners_ = d.GLCanvas->CombineArrowsByMember();
      for (int i = 0; i < figures().Count(); ++i) {
        TglFigure* figure = figures().GetItem(i);
        const QString kind = figure->GetKindName();
        if (kind == QLatin1String("ProgressBar")) {
          progress(figure);
        } else if (kind == QLatin1String("Text")) {
          circleRule(figure, f);
          arrowRule(figure, f);
        }
      }
    } else {
      for (int i = 0; i < figures().Count(); ++i) {
        TglFigure* figure = figures().GetItem(i);
        const QString kind = figure->GetKindName();
        if (kind == QLatin1String("ProgressBar")) {
          progress(figure);
        } else if (kind == QLatin1String("Text")) {
          auto* text = static_cast<TglText*>(figure);
          if (text->RectIndex <= 0) continue;
          auto* rectangle = dynamic_cast<TglRectangle*>(figureAt(text->RectIndex));
          if (!rectangle) continue;
          rectangle->RebuildLists = true;
          const std::string caption = text->Node.Get_Caption().toStdString();
          for (int j = 0; j < Data.ColumnCount(); ++j)
            if (Data.SeriesNames[j] == caption) rectangleRule(rectangle, j, FrameValues[j][f]);
        }
      }
      // Rectangle mode redraws once per tick, after all rectangles are set.
      RedrawViews();
    }
    // The frame is captured after it has been drawn.
    if (Recording) captureStep();
    if (StopRequested) {
      Recording = false;
      Timer1->SetEnabled(false);
      // Rewound, so the next play starts from its first frame.
      Timer1->Tag = 0;
      StopRequested = false;
    }
    // Left set; BitBtn2Click clears it when play resumes.
    if (PauseRequested) {
      Timer1->SetEnabled(false);
      if (auto* pause = dynamic_cast<TglText*>(figureAt(PauseTextIndex))) {
        pause->Node.Set_Caption(QStringLiteral("Pause"));
        pause->UpdateExtent();
      }
      d.GLCanvas->InvalidateTexts();
    }
  }
  // Checked on every tick. Once the last frame is drawn the play ends, and a Tag rewound by Stop
  // never meets it.
  if (FrameCount == Timer1->Tag + 1) endOfPlay();
}

void TfrmGLPlayer::endOfPlay() {
  Timer1->SetEnabled(false);
  Timer1->Tag = 0;
  Recording = false;
  setTransport(true, false);
  setOpeners(true);
  // Every progress bar on the canvas is drawn full, whatever frame the play reached.
  for (int i = 0; i < figures().Count(); ++i) {
    auto* bar = dynamic_cast<TglProgressBar*>(figures().GetItem(i));
    if (!bar) continue;
    bar->RebuildLists = true;
    bar->Node.Get_PointProgress().Set_x(float(bar->Node.Get_PointBegin().Get_x() + ProgressLength));
    drawFigure(bar);
    RedrawViews();
  }
}

void TfrmGLPlayer::captureStep() {
  if (!AviMaker) return;
  RecordedFrame = Timer1->Tag;
  // The saving write stops the timer first, so that a failed save is reported once.
  const bool saving = AviModeOfFrame(RecordedFrame, FrameCount, StopRequested) == 2;
  if (saving) Timer1->SetEnabled(false);
  QString failure;
  bool saveFailed = false;
  try {
    // A true result ends the recording. A frame that could not be drawn comes back through
    // `failure`, not as an exception.
    if (RecordAviFrame(*AviMaker, *main_, RecordedFrame, FrameCount, StopRequested, &failure))
      Recording = false;
  } catch (const std::exception& error) {
    // Exceptions from writes that do not save leave the tick unhandled.
    if (!saving) throw;
    // The writer's text names the file, the reason and where the recorded video was kept.
    Recording = false;
    saveFailed = true;
    failure = QString::fromUtf8(error.what());
  }
  if (failure.isEmpty()) return;
  // A frame that could not be drawn, or a video that could not be saved, ends the play as the stop
  // button does, before the message: the buttons are back when it is read.
  BitBtn7Click();
  // BitBtn7Click does not touch the timer, so it is stopped here before the message.
  Timer1->SetEnabled(false);
  if (saveFailed) {
    ErrorBox(failure.toStdString().c_str());
  } else {
    ShowMessage(failure.toStdString(), kNoCaption, MsgIcon::Warning);
  }
}
