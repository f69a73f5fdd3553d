#include "platform/process.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <utility>

namespace {

QString toQt(const std::string& text) {
  return QFile::decodeName(QByteArray::fromStdString(text));
}

// Sets up the process; false with a message when an input file is missing (the program would
// otherwise start with no input and fail in a way that names nothing).
bool prepare(QProcess& process, const ProcessRequest& request, std::string* error) {
  if (request.program.empty()) {
    *error = "No program to start";
    return false;
  }
  process.setProgram(toQt(request.program));
  QStringList arguments;
  for (const std::string& argument : request.arguments) arguments << toQt(argument);
  process.setArguments(arguments);
  if (!request.workingFolder.empty()) process.setWorkingDirectory(toQt(request.workingFolder));
  if (!request.inputFile.empty()) {
    if (!QFileInfo(toQt(request.inputFile)).isFile()) {
      *error = "Cannot read the input file \"" + request.inputFile + "\"";
      return false;
    }
    process.setStandardInputFile(toQt(request.inputFile));
  }
  if (!request.outputFile.empty()) process.setStandardOutputFile(toQt(request.outputFile));
  return true;
}

std::string startError(const ProcessRequest& request, const QProcess& process) {
  const bool named = request.program.find('/') == std::string::npos;
  if (named && QStandardPaths::findExecutable(toQt(request.program)).isEmpty())
    return "The program \"" + request.program + "\" was not found";
  return "Cannot start the program \"" + request.program + "\": " + process.errorString().toStdString();
}

ProcessLauncher& launcher() {
  static ProcessLauncher installed;
  return installed;
}

}  // namespace

void SetProcessLauncher(ProcessLauncher replacement) {
  launcher() = std::move(replacement);
}

ProcessResult RunProgram(const ProcessRequest& request) {
  if (launcher().run) return launcher().run(request);
  ProcessResult result;
  QProcess process;
  if (!prepare(process, request, &result.error)) return result;
  process.start(QIODevice::ReadWrite);
  if (!process.waitForStarted(-1)) {
    result.error = startError(request, process);
    return result;
  }
  result.started = true;
  if (request.inputFile.empty()) process.closeWriteChannel();
  process.waitForFinished(-1);
  result.output = process.readAllStandardOutput().toStdString();
  result.errorOutput = process.readAllStandardError().toStdString();
  if (process.exitStatus() == QProcess::CrashExit) {
    result.crashed = true;
    result.error = "The program \"" + request.program + "\" ended abnormally";
  } else {
    result.exitCode = process.exitCode();
  }
  return result;
}

bool StartProgramDetached(const ProcessRequest& request, std::string* error) {
  if (launcher().startDetached) return launcher().startDetached(request, error);
  std::string message;
  QProcess process;
  if (!prepare(process, request, &message)) {
    if (error) *error = message;
    return false;
  }
  if (request.outputFile.empty()) process.setStandardOutputFile(QProcess::nullDevice());
  if (!process.startDetached()) {
    if (error) *error = startError(request, process);
    return false;
  }
  return true;
}
