// How the window's long commands end, as a user sees it: Stop is offered while each runs and ends
// it, a stopped run says so in the log and on the status line and shows no other outcome, a genetic
// algorithm refused on its own settings does not claim to have finished, and a result that only
// the log holds is shown in the Messages window.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <string>

#include "app/main_window.h"
#include "app/main_window_fixture.h"
#include "app/qt_form_view.h"
#include "app/run_commands_controller.h"
#include "app/text_window_controller.h"
#include "app/text_windows.h"
#include "app/tools_controller.h"
#include "core/store/message_log.h"
#include "network/gui/graph_window.h"
#include "network/gui/reports_window.h"
#include "platform/folders.h"
#include "platform/paths.h"
#include "support/test_environment.h"

namespace {

// A parameter file for the genetic algorithm with the given population sizes (one variable, no
// constraints, all ten operators); the window's edit gives the number of evaluations.
std::string GeneticParameters(long reference, long search) {
  return "1\n0\n0\n0\n1\n" + std::to_string(reference) + "\n" + std::to_string(search) +
         "\n10\n5000\n100\n10\n1\n0\n0.25\n1\n1\n1\n0\n0.001\n1802\n9373\n1\n"
         "0.01 1 5.0\n"
         "1 1 1 1 1 1 1 1 1 1\n";
}

class RunEndTest : public MainWindowFixture<WatchingDialogs> {
 protected:
  void TearDown() override {
    // The parameter file of the work folder would be read by every later run of the process.
    std::remove(PathJoin(WorkFolder(), "my.in").c_str());
    MainWindowFixture::TearDown();
  }

  // Starts the program on a copy of the example (with its data file when it has one).
  TfrmMain& startWith(const std::string& example, const char* dataFile = nullptr) {
    if (!program.MainWindow()) start();
    // Another model open before: "No" to saving it.
    if (ModelOpen) dialogs.messageAnswers.assign({MsgNo});
    if (dataFile) copyExample(dataFile);
    openFile(copyExample(example));
    EXPECT_EQ(ModelOpen, 1);
    dialogs.messages.clear();
    return w();
  }

  void writeGeneticParameters(long reference, long search) {
    testenv::WriteFile(PathJoin(WorkFolder(), "my.in"), GeneticParameters(reference, search));
  }

  // Runs the command and presses the Stop control as a user once the command runs; returns whether
  // the control was offered. A control left greyed is pressed through the window's own Stop after a
  // few seconds, so that a run which cannot be stopped from the window still ends.
  bool runAndStop(const std::function<void()>& command, const char* stop, qint64* latencyMs) {
    bool offered = false, pressed = false;
    QElapsedTimer running, sincePressed;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (pressed || !w().CommandRunning()) return;
      if (!running.isValid()) running.start();
      if (control(stop)->isEnabled()) {
        offered = pressed = true;
        sincePressed.start();
        control(stop)->click();
      } else if (running.elapsed() > 5000) {
        pressed = true;
        sincePressed.start();
        w().RunCommands().Stop();
      }
    });
    poll.start(20);
    command();
    poll.stop();
    EXPECT_TRUE(pressed) << "the command ended before it could be stopped";
    *latencyMs = sincePressed.isValid() ? sincePressed.elapsed() : -1;
    return offered;
  }

  TfrmMessages* messages() { return w().TextWindows().MessagesWindow(); }
  bool messagesShown() { return messages() && messages()->isVisible(); }
  void closeMessages() {
    if (messages()) messages()->close();
    EXPECT_TRUE(QTest::qWaitFor([this] { return messages() == nullptr; }));
  }
  std::string statusLine() { return w().statusBar()->currentMessage().toStdString(); }
  void expectIdle() {
    EXPECT_FALSE(w().CommandRunning());
    EXPECT_FALSE(w().RunActive());
    EXPECT_FALSE(control("BitBtn3")->isEnabled());
    EXPECT_FALSE(control("SpeedButton6")->isEnabled());
    EXPECT_TRUE(action("GeneticAlgorithm1")->isEnabled());
    EXPECT_TRUE(action("Open1")->isEnabled());
  }
};

// Each long command, started as a user starts it and stopped with STOP or the stop speed button:
// the run ends, the log and the status line say it stopped, no box claims another outcome, and the
// window is idle again. The genetic algorithm runs populations of a million points within a budget
// of two thousand million evaluations: it would not end on its own within the test.
TEST_F(RunEndTest, StopEndsEveryLongCommandAsStopped) {
  struct Case {
    const char* name;
    const char* example;
    const char* dataFile;
    std::function<void()> prepare;
    std::function<void()> command;
    const char* stop;
    const char* stoppedText;
    bool showsMessages;
  };
  auto longOde = [this] { w().View().setText("Edit37777", "1e+07"); };
  auto bigGenetic = [this] {
    writeGeneticParameters(1000000, 1000000);
    w().View().setText("Edit70", "2000000000");
  };
  const Case cases[] = {
      {"ODE", "brusselator.vmr", nullptr, longOde, [this] { click("BitBtn19"); }, "SpeedButton6",
       "ODE run stopped", false},
      {"Tools Genetic Algorithm", "decay_fit.vmr", "decay_fit.dat", bigGenetic,
       [this] { action("GeneticAlgorithm1")->trigger(); }, "BitBtn3", "Genetic Algorithm stopped", true},
      {"Fit with GA", "decay_fit.vmr", "decay_fit.dat",
       [&] {
         bigGenetic();
         w().View().setItemIndex("ComboBox2", 2);
       },
       [this] { click("BitBtn20"); }, "SpeedButton6", "Fit stopped", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startWith(c.example, c.dataFile);
    c.prepare();
    closeMessages();
    qint64 latency = -1;
    EXPECT_TRUE(runAndStop([&] { c.command(); }, c.stop, &latency)) << "Stop stayed greyed";
    RecordProperty(std::string("stop_latency_ms ") + c.name, static_cast<int>(latency));
    EXPECT_TRUE(dialogs.messages.empty()) << texts()[0];
    EXPECT_NE(std::string(MessageLogText()).find(c.stoppedText), std::string::npos) << MessageLogText();
    EXPECT_EQ(statusLine(), c.stoppedText);
    EXPECT_EQ(messagesShown(), c.showsMessages);
    expectIdle();
  }
}

// A Hooke-Jeeves fit stopped in its first evaluations: closing the window meanwhile is refused with
// a word on the status line, and the log says the fit stopped, with no claim that it finished.
TEST_F(RunEndTest, AStoppedHookeJeevesFitSaysItStoppedAndTheCloseWaitsForStop) {
  startWith("decay_fit.vmr", "decay_fit.dat");
  w().View().setItemIndex("ComboBox2", 0);
  closeMessages();
  std::string whileRunning;
  bool stillOpen = false;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, [&] {
    if (!whileRunning.empty() || !w().RunActive() || !control("SpeedButton6")->isEnabled()) return;
    stillOpen = !w().close() && w().isVisible();
    whileRunning = statusLine();
    control("SpeedButton6")->click();
  });
  poll.start(0);
  click("BitBtn20");
  poll.stop();
  EXPECT_TRUE(stillOpen);
  EXPECT_EQ(whileRunning, "A run is in progress: press Stop before closing");
  const std::string log = MessageLogText();
  EXPECT_NE(log.find("Hooke-Jeeves stopped\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Fitting Stopped: Last call exit code="), std::string::npos) << log;
  EXPECT_EQ(log.find("Fitting Finished"), std::string::npos) << log;
  EXPECT_EQ(statusLine(), "Fit stopped");
  EXPECT_TRUE(dialogs.messages.empty()) << texts()[0];
  expectIdle();
}

// The fitter page's evaluation-count button, clicked while a fit runs, ends that fit as STOP does,
// whatever its method: the log and the status line say it stopped, nothing claims it finished or
// converged, and no box reports another outcome. Clicked between runs it leaves the next fit alone.
TEST_F(RunEndTest, TheEvaluationCountButtonStopsTheRunningFit) {
  struct Case {
    const char* name;
    const char* example;
    const char* dataFile;
    int method;
    const char* command;
    const char* methodStopped;
    const char* stoppedText;
  };
  const Case cases[] = {
      {"Hooke-Jeeves", "decay_fit.vmr", "decay_fit.dat", 0, "BitBtn20", "Hooke-Jeeves stopped\n",
       "Fit stopped"},
      {"GA", "decay_fit.vmr", "decay_fit.dat", 2, "BitBtn20", "The genetic algorithm stopped\n",
       "Fit stopped"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every right-hand side takes a loop of the model text, so that the fit lasts long enough to be
    // clicked in its evaluations, and the click may cut one of its ODE runs short.
    if (!program.MainWindow()) start();
    if (ModelOpen) dialogs.messageAnswers.assign({MsgNo});
    copyExample(c.dataFile);
    const std::string path = copyExample(c.example);
    std::string text = testenv::ReadFile(path);
    for (const auto& [from, to] :
         {std::pair<std::string, std::string>{"V[1] = k*A;",
                                              "n = 0;\nwhile (n < 2000000) { n = n + 1; }\nV[1] = k*A;"},
          {"B = 0;", "B = 0;\nn = 0;"}}) {
      const size_t at = text.find(from);
      ASSERT_NE(at, std::string::npos) << from;
      text.replace(at, from.size(), to);
    }
    testenv::WriteFile(path, text);
    openFile(path);
    ASSERT_EQ(ModelOpen, 1);
    dialogs.messages.clear();
    w().View().setItemIndex("ComboBox2", c.method);
    if (c.method == 2) {
      writeGeneticParameters(1000000, 1000000);
      w().View().setText("Edit70", "2000000000");
    }
    closeMessages();
    // Between runs the click has nothing to stop.
    click("BitBtn50");
    bool pressed = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
      if (pressed || !w().RunActive() ||
          std::string(MessageLogText()).find("Fitting Started") == std::string::npos)
        return;
      pressed = true;
      click("BitBtn50");
    });
    poll.start(0);
    click(c.command);
    poll.stop();
    ASSERT_TRUE(pressed) << "the fit ended before the button could be clicked";
    const std::string log = MessageLogText();
    EXPECT_NE(log.find(c.methodStopped), std::string::npos) << log;
    EXPECT_NE(log.find("Fitting Stopped: Last call exit code="), std::string::npos) << log;
    EXPECT_EQ(log.find("Fitting Finished"), std::string::npos) << log;
    EXPECT_EQ(log.find("converged"), std::string::npos) << log;
    EXPECT_NE(log.find(std::string(c.stoppedText) + "\n"), std::string::npos) << log;
    EXPECT_EQ(statusLine(), c.stoppedText);
    EXPECT_TRUE(dialogs.messages.empty()) << texts()[0];
    expectIdle();
    std::remove(PathJoin(WorkFolder(), "my.in").c_str());
  }
}

// A genetic algorithm that its own parameter check refuses runs no evaluation and claims no finish:
// the reason is in the log, which the Messages window shows.
TEST_F(RunEndTest, ARefusedGeneticAlgorithmDoesNotSayItFinished) {
  struct Case {
    long reference, search;
    const char* evaluations;
    const char* reason;
  };
  const Case cases[] = {
      {1000000, 1000000, "5000", "Population sizes exceed the total number of evaluations"},
      {1, 70, "5000", "Population size out of range (at least 2)"},
  };
  startWith("decay_fit.vmr", "decay_fit.dat");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    writeGeneticParameters(c.reference, c.search);
    w().View().setText("Edit70", c.evaluations);
    closeMessages();
    dialogs.messages.clear();
    action("GeneticAlgorithm1")->trigger();
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages[0].request.caption;
    const std::string log = MessageLogText();
    EXPECT_NE(log.find(c.reason), std::string::npos) << log;
    EXPECT_EQ(log.find("-- Initial Evaluation"), std::string::npos) << log;
    EXPECT_TRUE(QTest::qWaitFor([this] { return messagesShown(); })) << "Messages stayed closed";
    expectIdle();
  }
}

// Commands whose result or report is only in the log show it in the Messages window.
TEST_F(RunEndTest, ResultsOnlyInTheLogOpenMessages) {
  struct Case {
    const char* name;
    const char* example;
    const char* dataFile;
    std::function<void()> command;
    const char* inLog;
  };
  auto runTool = [](QWidget* window, const char* outputBox, const char* start) {
    auto* windowOutput = window->findChild<QCheckBox*>(outputBox);
    if (!windowOutput->isChecked()) windowOutput->click();
    window->findChild<QAbstractButton*>(start)->click();
  };
  const Case cases[] = {
      {"Tools Genetic Algorithm", "decay_fit.vmr", "decay_fit.dat",
       [this] { action("GeneticAlgorithm1")->trigger(); }, "-- BEST VECTOR FOUND"},
      {"Fit", "decay_fit.vmr", "decay_fit.dat", [this] { click("BitBtn20"); }, ""},
      {"Calculate intervals", "decay_intervals.vmr", "decay_intervals.dat", [this] { click("Button21"); },
       ""},
      {"Create flux model", "pathway.vmr", nullptr, [this] { action("Createfluxmodel1")->trigger(); }, ""},
      {"Report", "pathway.vmr", nullptr,
       [this, runTool] {
         action("CompoundsReactionsReport")->trigger();
         runTool(w().Tools().ReportsWindow(), "CheckBox7", "BitBtn1");
       },
       ""},
      {"Graph Analysis", "pathway.vmr", nullptr,
       [this, runTool] {
         action("GraphAnalyzer1")->trigger();
         runTool(w().Tools().GraphWindow(), "CheckBox7", "BitBtn1");
       },
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    startWith(c.example, c.dataFile);
    closeMessages();
    c.command();
    EXPECT_TRUE(QTest::qWaitFor([this] { return messagesShown(); })) << "Messages stayed closed";
    EXPECT_NE(std::string(MessageLogText()).find(c.inLog), std::string::npos) << MessageLogText();
    // The genetic algorithm that went through its evaluations shows its start and end times.
    if (std::string(c.name) == "Tools Genetic Algorithm") {
      ASSERT_EQ(dialogs.messages.size(), 1u);
      EXPECT_EQ(dialogs.messages[0].request.caption, "GA has finished");
      EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d  \\d\\d:\\d\\d:\\d\\d$")
                      .match(QString::fromStdString(dialogs.messages[0].request.text))
                      .hasMatch())
          << dialogs.messages[0].request.text;
    }
    expectIdle();
  }
}

}  // namespace
