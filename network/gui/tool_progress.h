#pragma once
// The status label and gauge of the network tool windows (graph analysis, distances, reports),
// the start button's run/stop look, and the command that opens the message-log window.

#include <QString>

#include <functional>

#include "network/graph_analysis.h"
#include "platform/dialogs.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QWidget;

// A reset gives the gauge its range and empties the label; a step shows the text in blue, moves
// the gauge and lets pending events run once (so Stop and repaints stay live).
void ShowToolProgress(QLabel* label, QProgressBar* gauge, const GraphProgressStep& step);
// "DONE" on lime after a complete run; otherwise the label turns red and keeps its text.
void ShowToolResult(QLabel* label, bool done);
// The start button while a run is active ("STOP" in red) and after it (its caption in blue).
void ShowRunButton(QPushButton* button, bool running, const QString& caption);

// The main window's command that opens its message-log window (set by the main window).
void SetToolMessagesCommand(std::function<void()> command);
void RunToolMessagesCommand();
