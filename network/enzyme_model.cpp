#include "network/enzyme_model.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ostream>

#include "core/store/message_log.h"
#include "core/store/model_file.h"
#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "core/util/messages.h"
#include "core/util/scoped_value.h"
#include "core/util/text_helpers.h"
#include "engine/tasks/headless_run.h"
#include "engine/tasks/model_tasks.h"
#include "engine/tasks/task_code.h"
#include "network/enzyme_db.h"
#include "network/network_messages.h"
#include "platform/dialogs.h"
#include "platform/safe_save.h"

namespace {

int enzymeCount(const ENZYME* db) {
  return db ? std::clamp(db->EnzymeCount, 0, EnzymeDimension()) : 0;
}
int compoundCount(const ENZYME* db) {
  return db ? std::clamp(db->CompoundCount, 0, EnzymeDimension()) : 0;
}

}  // namespace

std::vector<int> EnzymesOfCompound(int compound, int sign) {
  std::vector<int> found;
  const ENZYME* db = EnzymeDB();
  for (int e = 1; e <= enzymeCount(db); ++e) {
    const int m = EnzymeCoefficient(e, compound);
    if (sign == 0 ? m != 0 : m == sign) found.push_back(e);
  }
  return found;
}

std::vector<int> CompoundsOfEnzyme(int enzyme, int sign) {
  std::vector<int> found;
  const ENZYME* db = EnzymeDB();
  for (int c = 1; c <= compoundCount(db); ++c) {
    const int m = EnzymeCoefficient(enzyme, c);
    if (sign == 0 ? m != 0 : (sign < 0 ? m < 0 : m > 0)) found.push_back(c);
  }
  return found;
}

std::vector<std::string> EnzymeOrganismCodes() {
  std::vector<std::string> codes;
  const ENZYME* db = EnzymeDB();
  for (int e = 1; e <= enzymeCount(db); ++e) {
    const EnzymeEntry& entry = db->Enzyme[e];
    for (int i = 1; i <= std::min(entry.OrganismCount, kEnzymeListMax); ++i) {
      const std::string code = entry.orgname[i];
      if (!code.empty() && std::find(codes.begin(), codes.end(), code) == codes.end()) codes.push_back(code);
    }
  }
  return codes;
}

int SearchEnzymeEC(int after, const std::string& text) {
  const ENZYME* db = EnzymeDB();
  for (int e = std::max(after, 0) + 1; e <= enzymeCount(db); ++e)
    if (CompareNoCase(db->Enzyme[e].ENTRY, text.c_str()) == 0) return e;
  return 0;
}

int SearchEnzymeName(int after, const std::string& text) {
  const ENZYME* db = EnzymeDB();
  for (int e = std::max(after, 0) + 1; e <= enzymeCount(db); ++e)
    if (FindNoCase(db->Enzyme[e].NAME1, text.c_str()) || FindNoCase(db->Enzyme[e].SYSNAME, text.c_str()))
      return e;
  return 0;
}

int SearchCompound(int after, const std::string& text) {
  const ENZYME* db = EnzymeDB();
  int last = 0;
  for (int c = std::max(after, 0) + 1; c <= compoundCount(db); ++c) {
    last = c;
    if (FindNoCase(db->CompoundName[c], text.c_str())) return c;
  }
  return last;
}

int EnzymeAsciiExport() {
  const ENZYME* db = EnzymeDB();
  int lines = 0;
  for (int m = 10; m <= 1000; ++m) {
    const std::string code = FormatText(m < 100 ? "MAP000%d" : "MAP00%d", m);
    for (int e = 1; e <= enzymeCount(db); ++e) {
      const EnzymeEntry& entry = db->Enzyme[e];
      for (int p = 1; p <= kEnzymeListMax; ++p) {
        if (!std::strstr(entry.PATHWAY[p], code.c_str())) continue;
        // The enzyme's first structure line stands for its structures.
        LogPrintf("%s,%s,%s\n", entry.PATHWAY[p], entry.ENTRY, entry.STRUCTURES[1]);
        ++lines;
      }
    }
  }
  return lines;
}

int CreateLigandModel(const std::string& organism) {
  ModelStore& store = Store();
  const ENZYME* db = EnzymeDB();
  if (!store.allocated() || !store.NetworkMatrices) return 0;
  PathBlock& p = *store.PATH;
  short** S = store.NetworkMatrices->Stoichiometric;
  const int capacity = std::clamp(std::min(StoreOptions.MaxNetworkDim, store.networkDim), 0, kMaxDimension);
  for (int r = 1; r <= capacity; ++r)
    for (int c = 1; c <= capacity; ++c) {
      S[r][c] = 0;
      store.NetworkMatrices->ClelandIndexes[r][c] = 0;
    }
  p.N1 = p.N2 = 0;
  if (organism.empty() || !db) return 0;
  // One model compound per database compound: a compound met again is the same variable of the
  // model (two compounds of one name could not be compiled).
  std::vector<int> modelIndex(kTableSize, 0);
  for (int e = 1; e <= enzymeCount(db); ++e) {
    const EnzymeEntry& entry = db->Enzyme[e];
    const std::vector<int> mentions = CompoundsOfEnzyme(e, 0);
    for (int g = 1; g <= kEnzymeListMax; ++g) {
      if (!std::strstr(entry.GENES[g], organism.c_str())) continue;
      const int added = static_cast<int>(
          std::count_if(mentions.begin(), mentions.end(), [&](int c) { return modelIndex[c] == 0; }));
      if (p.N1 >= capacity || p.N2 + added > capacity) {
        ShowMessage(FormatText(kEnzymeDimensionExceededFormat, capacity), kEnzymeDbCaption,
                    MsgIcon::Information);
        return p.N1;
      }
      const int r = ++p.N1;
      CopyToField(p.ReactionNames[r], entry.ENTRY);
      CopyToField(p.VarnelReactionNames[r], entry.PATHWAY[1]);
      p.SimilarityCommentIDs[r] = 1;
      CopyToField(p.TigrSequenceIDs[r], entry.GENES[g]);
      p.MechanismIndex[r] = 0;
      p.UseUserLaw[r] = 0;
      for (int c : mentions) {
        if (modelIndex[c] == 0) {
          const int k = modelIndex[c] = ++p.N2;
          CopyToField(p.CompoundNames[k], db->CompoundName[c]);
          CopyToField(p.VarnelCompoundNames[k], db->CompoundName[c]);
          // The compartment belongs to the compound.
          CopyToField(p.VarnelLocations[k], "Cytosol");
          p.EIndexMetabolic[k] = 0;
        }
        S[r][modelIndex[c]] = EnzymeCoefficient(e, c) < 0 ? -1 : 1;
      }
    }
  }
  return p.N1;
}

std::string LigandOrganismRefusal(const std::string& organism) {
  const std::vector<std::string> codes = EnzymeOrganismCodes();
  if (!organism.empty() && std::find(codes.begin(), codes.end(), organism) != codes.end()) return {};
  std::string held;
  for (const std::string& code : codes) held += (held.empty() ? "" : ", ") + code;
  return FormatText("The enzyme database %s holds no organism \"%s\".\nIts organisms: %s",
                    EnzymeDBFilePath().c_str(), organism.c_str(), held.empty() ? "none" : held.c_str());
}

bool BuildLigandModel(const std::string& organism, const std::string& path, const std::string& workPath) {
  // A model of an organism the file does not hold would be empty: nothing is made.
  const std::string refusal = LigandOrganismRefusal(organism);
  if (!refusal.empty()) {
    ShowMessage(refusal, kCreateEnzymeModelCaption, MsgIcon::Error);
    return false;
  }
  EnterTaskCode(TaskCode::EnzymeModel);
  ModelVariant = 0;
  ModelFilePath = workPath.empty() ? path : workPath;
  if (!new_model_from_template(path)) return false;
  CreateLigandModel(organism);
  // Both saves write over the file this command has just made from the template: a backup of it
  // would be no work of the user's, and would replace a backup of the user's own beside it.
  if (WriteModelFile(ModelBackup::None) != 0 || open_model() != 0) {
    ModelOpen = 0;
    return false;
  }
  // All three designer actions, so that the model compiles and runs as it is saved; a failed
  // action has shown its box, and the model stays open for the user to mend.
  ModelVariant = 3;
  create_metabolic_model();
  ModelOpen = 1;
  // The file is the designed model, so that it runs as it was shown; a save that fails has shown
  // its box and the model stays open.
  WriteModelFile(ModelBackup::None);
  return true;
}

bool IsEnzymeModelCommand(const std::vector<std::string>& args) {
  return std::find(args.begin(), args.end(), "--enzyme-db") != args.end();
}

int RunEnzymeModelCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  const char* usage = "usage: vlmrun --enzyme-db FILE --organism CODE --save OUT.vmr\n";
  std::string file, organism, save;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    std::string* target = a == "--enzyme-db"  ? &file
                          : a == "--organism" ? &organism
                          : a == "--save"     ? &save
                                              : nullptr;
    if (!target || i + 1 >= args.size()) {
      err << "vlmrun: " << (target ? a + " needs a value" : "unknown argument " + a) << "\n" << usage;
      return kVlmrunBadArguments;
    }
    *target = args[++i];
  }
  if (file.empty() || organism.empty() || save.empty()) {
    err << "vlmrun: --enzyme-db, --organism and --save are all needed\n" << usage;
    return kVlmrunBadArguments;
  }
  FILE* probe = std::fopen(file.c_str(), "rb");
  if (!probe) {
    err << "vlmrun: cannot open " << file << "\n";
    return kVlmrunBadArguments;
  }
  std::fclose(probe);
  EnzymeDBFilePathOverride = file;
  {
    // No model is open yet, so the import's report lines have no log to go to; the counts are
    // printed below instead of a box per line.
    const ScopedValue<int> noBufferBoxes(IgnoreNoBuffer, 1);
    EnzymeDBLoad();
  }
  if (!EnzymeDB()) {
    err << "vlmrun: the enzyme database could not be allocated\n";
    return kVlmrunFailed;
  }
  out << "enzyme database " << file << ": " << EnzymeDB()->EnzymeCount << " enzymes, "
      << EnzymeDB()->CompoundCount << " compounds\n";
  if (const std::string refusal = LigandOrganismRefusal(organism); !refusal.empty()) {
    err << "vlmrun: " << refusal << "\n";
    return kVlmrunBadArguments;
  }
  // The model is built in a private work file and saved as NAME once, at the end: a build or save
  // that fails leaves NAME as it was, and a pipe or a device at NAME is refused before any work.
  std::string work;
  FILE* workFile = SaveTargetProblem(save).empty() ? CreatePrivateWorkFile("ligand", ".vmr", work) : nullptr;
  if (workFile) std::fclose(workFile);
  const auto removeWork = [&work] {
    std::remove(work.c_str());
    std::remove(BackupPathFor(work).c_str());
  };
  if (!workFile || !BuildLigandModel(organism, save, work)) {
    if (workFile) removeWork();
    err << "vlmrun: the model " << save << " could not be created\n";
    return kVlmrunSaveFailed;
  }
  ModelFilePath = save;
  const bool saved = WriteModelFile() == 0;
  removeWork();
  out << MessageLogText();
  out << "reactions " << Store().PATH->N1 << ", compounds " << Store().PATH->N2 << "\n";
  if (!saved) {
    err << "vlmrun: cannot save " << save << "\n";
    return kVlmrunSaveFailed;
  }
  return kVlmrunOk;
}
