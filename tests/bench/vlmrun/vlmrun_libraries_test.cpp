// Which shared objects a vlmrun run maps, read from the dynamic loader's own account of the child
// (LD_DEBUG=files): a run that does not touch SBML maps neither the SBML module nor libSBML, no run
// maps the database client or Qt, and the SBML commands still work through the module; a program without
// its module, or with a damaged one, says so and runs everything else. Where vlmrun is linked
// statically it maps nothing at all, and hands the SBML commands to vlmrun-sbml beside it, which
// loads the module; without that program the SBML commands say so and the rest runs.
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include "engine/tasks/engine_fixture.h"
#include "engine/tasks/headless_run.h"

namespace fs = std::filesystem;

namespace {

struct Finished {
  int exit = -1;
  std::string out, err;
  std::set<std::string> loaded;  // file names of the objects the loader mapped
};

class VlmrunLibrariesTest : public EngineTest {
 protected:
  static Finished run(const std::string& program, const std::vector<std::string>& args) {
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("LD_DEBUG", "files");
    process.setProcessEnvironment(environment);
    QStringList list;
    for (const std::string& a : args) list << QString::fromStdString(a);
    process.start(QString::fromStdString(program), list);
    EXPECT_TRUE(process.waitForStarted());
    EXPECT_TRUE(process.waitForFinished(120000));
    Finished r;
    r.exit = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    r.out = process.readAllStandardOutput().toStdString();
    // The loader's lines ("  1234:\tfile=libsbml.so.5 [0];  needed by ...") are on standard error
    // with the program's own.
    std::istringstream lines(process.readAllStandardError().toStdString());
    for (std::string line; std::getline(lines, line);) {
      const std::size_t at = line.find("file=");
      if (at == std::string::npos) {
        r.err += line + "\n";
        continue;
      }
      const std::size_t end = line.find_first_of(" ;", at);
      r.loaded.insert(fs::path(line.substr(at + 5, end - at - 5)).filename().string());
    }
    return r;
  }

  static bool maps(const Finished& r, const std::string& prefix) {
    for (const std::string& name : r.loaded)
      if (name.rfind(prefix, 0) == 0) return true;
    return false;
  }

  // A copy of a shipped example in the test's folder, so runs write nothing beside the original.
  std::string shipped(const std::string& relative) const {
    const fs::path source = fs::path(testenv::SourceDir()) / "examples" / relative;
    const fs::path copy = fs::path(folder) / source.filename();
    fs::copy_file(source, copy, fs::copy_options::overwrite_existing);
    return copy.string();
  }
};

TEST_F(VlmrunLibrariesTest, RunsMapTheSbmlCodeOnlyWhenTheyUseIt) {
  const std::string exported = folder + "/exported.xml";
  struct Case {
    const char* what;
    std::vector<std::string> args;
    bool sbml;            // the module and libSBML are mapped
    const char* printed;  // a line of the output
  };
  const Case cases[] = {
      {"ODE run of a model file",
       {shipped("Examples/enzyme.vmr"), "--task", "ode", "--time", "0"},
       false,
       "X["},
      {"SBML import and run",
       {shipped("Examples/isomerisation.xml"), "--task", "ode", "--time", "1", "--tol", "1e-10"},
       true,
       "X[1] = 0.3665247"},
      {"SBML export", {shipped("Examples/enzyme.vmr"), "--export-sbml", exported}, true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Finished r = run(VLMRUN_PATH, c.args);
    ASSERT_EQ(r.exit, kVlmrunOk) << r.err;
    // The loader's account is there at all (libc is always mapped), but for a statically linked
    // program that hands nothing on: it has no loader.
    ASSERT_EQ(maps(r, "libc.so"), !VLMRUN_STATIC || c.sbml) << r.err;
    EXPECT_NE(r.out.find(c.printed), std::string::npos) << r.out;
    EXPECT_EQ(maps(r, "libvelmora_sbml"), c.sbml);
    EXPECT_EQ(maps(r, "libsbml"), c.sbml);
    EXPECT_EQ(maps(r, "libxml2"), c.sbml);
    // The units store never opens a connection, so the client is never needed.
    EXPECT_FALSE(maps(r, "libmariadb"));
    EXPECT_FALSE(maps(r, "libssl"));
    // Nothing a run does needs Qt: loading it, ICU and glib was a third of a short run's time.
    EXPECT_FALSE(maps(r, "libQt6"));
  }
  EXPECT_NE(testenv::ReadFile(exported).find("<sbml"), std::string::npos);
}

TEST_F(VlmrunLibrariesTest, AProgramWithoutItsSbmlModuleSaysSoAndRunsTheRest) {
  // The program copied into a folder of its own, with no module beside it nor in ../lib (and, for a
  // statically linked program, with the driver that loads it).
  const fs::path bin = fs::path(folder) / "alone" / "bin";
  fs::create_directories(bin);
  const fs::path program = bin / "vlmrun";
  fs::copy_file(VLMRUN_PATH, program);
  if (VLMRUN_STATIC) {
    const fs::path sbmlDriver = fs::path(VLMRUN_PATH).parent_path() / "vlmrun-sbml";
    // Without the driver that loads the module, the SBML commands say which program is missing.
    const Finished missing = run(program.string(), {shipped("Examples/isomerisation.xml"), "--task", "ode"});
    EXPECT_EQ(missing.exit, kVlmrunNoSolver) << missing.err;
    EXPECT_NE(missing.err.find("SBML import and export are not available: " + (bin / "vlmrun-sbml").string() +
                               " cannot be run: "),
              std::string::npos)
        << missing.err;
    EXPECT_EQ(missing.out.find("X["), std::string::npos) << missing.out;
    // The rest runs in the program itself.
    const Finished ode =
        run(program.string(), {shipped("Examples/enzyme.vmr"), "--task", "ode", "--time", "0"});
    EXPECT_EQ(ode.exit, kVlmrunOk) << ode.err;
    EXPECT_NE(ode.out.find("X["), std::string::npos) << ode.out;
    // With it, that driver looks for the module beside itself, as below.
    fs::copy_file(sbmlDriver, bin / "vlmrun-sbml");
  }

  const std::string exported = folder + "/exported.xml";
  struct Case {
    const char* what;
    std::vector<std::string> args;
  };
  const Case refused[] = {
      {"SBML import", {shipped("Examples/isomerisation.xml"), "--task", "ode", "--time", "1"}},
      {"SBML export after a task",
       {shipped("Examples/enzyme.vmr"), "--task", "ode", "--export-sbml", exported}},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    const Finished r = run(program.string(), c.args);
    EXPECT_EQ(r.exit, kVlmrunNoSolver) << r.err;
    EXPECT_NE(r.err.find("SBML import and export are not available: libvelmora_sbml.so is in none of "),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find((bin / "libvelmora_sbml.so").string()), std::string::npos) << r.err;
    // Said before anything ran: no half-done export, no run log.
    EXPECT_FALSE(fs::exists(exported));
    EXPECT_EQ(r.out.find("X["), std::string::npos) << r.out;
  }
  const Finished ode =
      run(program.string(), {shipped("Examples/enzyme.vmr"), "--task", "ode", "--time", "0"});
  EXPECT_EQ(ode.exit, kVlmrunOk) << ode.err;

  // A damaged module beside the program is refused with the loader's reason, not run.
  testenv::WriteFile((bin / "libvelmora_sbml.so").string(), "not a shared object\n");
  const Finished damaged = run(program.string(), {shipped("Examples/isomerisation.xml"), "--task", "ode"});
  EXPECT_EQ(damaged.exit, kVlmrunNoSolver) << damaged.err;
  EXPECT_NE(
      damaged.err.find("SBML import and export are not available: " + (bin / "libvelmora_sbml.so").string()),
      std::string::npos)
      << damaged.err;
}

}  // namespace
