/*
 * Drives the status label, gauge and start button of the network tool windows from progress steps,
 * and keeps the single message-log command the main window registers.
 */
#include "network/gui/tool_progress.h"

#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "platform/dialogs.h"

namespace {
std::function<void()> messagesCommand;
}

void ShowToolProgress(QLabel* label, QProgressBar* gauge, const GraphProgressStep& step) {
  if (step.reset) {
    // A reset clears both style sheets, sets the range and puts the gauge at its minimum, showing
    // nothing until the next step.
    gauge->setStyleSheet(QString());
    gauge->setRange(step.minimum, step.maximum);
    gauge->setValue(step.minimum);
    label->clear();
    label->setStyleSheet(QString());
    return;
  }
  label->setText(QString::fromUtf8(step.text.c_str()));
  label->setStyleSheet("color: blue;");
  gauge->setStyleSheet("QProgressBar { background-color: white; }");
  gauge->setValue(step.position);
  QCoreApplication::processEvents();
}

void ShowToolResult(QLabel* label, bool done) {
  if (done) {
    label->setText("DONE");
    label->setStyleSheet("background-color: lime;");
  } else {
    label->setStyleSheet("background-color: red;");
  }
}

void ShowRunButton(QPushButton* button, bool running, const QString& caption) {
  button->setText(running ? QString("STOP") : caption);
  button->setStyleSheet(running ? "color: red; font-weight: bold;" : "color: blue; font-weight: bold;");
}

void SetToolMessagesCommand(std::function<void()> command) {
  messagesCommand = std::move(command);
}

void RunToolMessagesCommand() {
  // Does nothing until SetToolMessagesCommand has stored a command; an empty function also stays a
  // no-op.
  if (messagesCommand) messagesCommand();
}
