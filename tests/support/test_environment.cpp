#include "support/test_environment.h"

#include <clocale>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <QDir>
#include <QTemporaryDir>

namespace testenv {
namespace {

QTemporaryDir* root = nullptr;

void setEnv(const char* name, const std::string& value) {
  ::setenv(name, value.c_str(), 1);
}

}  // namespace

void Prepare() {
  if (root) return;
  root = new QTemporaryDir(QDir::tempPath() + "/velmora-test-XXXXXX");
  if (!root->isValid()) throw std::runtime_error("cannot create the test folder");
  // Every test process makes one; removed at exit so runs do not pile folders up in /tmp.
  std::atexit([] {
    delete root;
    root = nullptr;
  });
  const std::string base = root->path().toStdString();
  for (const char* sub : {"config", "runtime", "home", "home/Documents"})
    QDir().mkpath(QString::fromStdString(base + "/" + sub));
  QFile::setPermissions(QString::fromStdString(base + "/runtime"),
                        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
  setEnv("XDG_CONFIG_HOME", base + "/config");
  setEnv("XDG_RUNTIME_DIR", base + "/runtime");
  setEnv("HOME", base + "/home");
  setEnv("XDG_DOCUMENTS_DIR", base + "/home/Documents");
  if (!std::getenv("VELMORA_HOME")) setEnv("VELMORA_HOME", SourceDir() + "/examples");
  std::setlocale(LC_NUMERIC, "C");
}

std::string MakeTempDir(const std::string& name) {
  Prepare();
  static int counter = 0;
  const std::string path = root->path().toStdString() + "/t" + std::to_string(++counter) + "-" + name;
  QDir().mkpath(QString::fromStdString(path));
  return path;
}

std::string SourceDir() {
  const char* dir = std::getenv("VELMORA_SOURCE_DIR");
  return dir ? dir : VELMORA_SOURCE_DIR_DEFAULT;
}

std::string ProgramHome() {
  const char* dir = std::getenv("VELMORA_HOME");
  return dir ? dir : SourceDir() + "/examples";
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out << bytes;
}

}  // namespace testenv
