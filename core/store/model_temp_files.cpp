#include "core/store/model_temp_files.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "core/store/model_file.h"
#include "core/store/model_store.h"
#include "core/store/store_messages.h"
#include "core/util/file_helpers.h"
#include "platform/dialogs.h"
#include "platform/folders.h"
#include "platform/safe_save.h"

std::string TempDir;

namespace {

constexpr int kPasses = 4;
std::string names[kModelContextCount][kPasses];
// Empty texts whose files are owed. In the private folder an empty text's file is made only when
// something names it (every reader and writer of these files asks ModelTextTempFileName): a
// model's texts are mostly empty, and making and removing each empty file cost a short run about
// 20 us apiece. Only a name with no file behind it is owed, so no stale text can be read in its
// place. It holds for the names kept; building or forgetting them clears it.
bool owed[kModelContextCount][kPasses] = {};

void forgetOwedFiles() {
  for (auto& context : owed)
    for (bool& file : context) file = false;
}

std::string temporaryFolder() {
  if (!TempDir.empty()) return TempDir;
  return PrivateTempFolder() + "/";
}

int slotOf(int context, int pass) {
  switch (pass) {
    case 0:
      return IniSlot(context);
    case 1:
      return RhsSlot(context);
    case 2:
      return PoolsSlot(context);
    default:
      return kFitConditionsSlot;
  }
}

bool writeFile(const std::string& path, const char* text) {
  return SafeSaveBytes(path, text);
}

// Whether an empty text's file may be left unmade until it is named: in this program's own folder,
// where no other program writes, with no file at the name.
bool mayOweFile(const std::string& path) {
  if (!IsInPrivateTempFolder(path)) return false;
  std::error_code ec;
  return std::filesystem::symlink_status(path, ec).type() == std::filesystem::file_type::not_found;
}

}  // namespace

std::string ModelTextTempSuffix(int context, int pass) {
  static const char* const kKind[] = {".ini", ".fun", ".pll"};
  static const char* const kNetwork[] = {"t", "", "g", "p"};
  if (pass == 3) return ".fic.tmp";
  if (context < 0 || context >= kModelContextCount || pass < 0 || pass > 3) return ".tmp";
  std::string suffix = std::string(kKind[pass]) + kNetwork[context % 4];
  if (context >= 4) suffix += ".Flux";
  return suffix + ".tmp";
}

namespace {

// The names embed the model's name, cut so that they never outgrow the file system's limit
// whatever the model is called.
std::string boundedModelPath() {
  constexpr std::size_t kLongestName = 64;
  const std::size_t separator = ModelFilePath.find_last_of("/\\");
  const std::size_t start = separator == std::string::npos ? 0 : separator + 1;
  const std::size_t length = ModelFilePath.size() - start;
  if (length <= kLongestName) return ModelFilePath;
  return ModelFilePath.substr(
      0, start + FieldCutLength(ModelFilePath.c_str() + start, length, kLongestName + 1));
}

}  // namespace

void BuildModelTextTempFileNames() {
  const std::string folder = temporaryFolder();
  const std::string model = boundedModelPath();
  for (int k = 0; k < kModelContextCount; ++k)
    for (int pass = 0; pass < kPasses; ++pass)
      names[k][pass] = BuildFileName(model, 0, ".vmr", folder, ModelTextTempSuffix(k, pass).c_str());
  forgetOwedFiles();
}

void ForgetModelTextTempFileNames() {
  for (auto& context : names)
    for (std::string& name : context) std::string().swap(name);
  forgetOwedFiles();
}

std::string ModelTextTempFileName(int context, int pass) {
  if (context < 0 || context >= kModelContextCount || pass < 0 || pass >= kPasses) return std::string();
  if (names[context][pass].empty()) BuildModelTextTempFileNames();
  // The fit conditions have one file, named under every context.
  bool& fileOwed = owed[pass == 3 ? 0 : context][pass];
  if (fileOwed) {
    fileOwed = false;
    if (!writeFile(names[context][pass], ""))
      ShowMessage(names[context][pass], kTemporaryFileCaption, MsgIcon::None, MsgOk | MsgCancel);
  }
  return names[context][pass];
}

void RemoveModelTextTempFiles() {
  if (names[0][0].empty()) BuildModelTextTempFileNames();
  for (auto& context : names)
    for (const std::string& name : context) std::remove(name.c_str());
  forgetOwedFiles();
}

bool WriteModelTextTempFiles(const std::bitset<kTextSlotCount>& knownEmpty) {
  ModelStore& s = Store();
  if (!s.ModelTexts) return false;
  if (names[0][0].empty()) BuildModelTextTempFileNames();
  for (int k = 0; k < kModelContextCount; ++k) {
    for (int pass : {1, 0, 2, 3}) {
      if (pass == 3 && k > 0) continue;  // one file serves the fit conditions of every context
      const std::string& path = names[k][pass];
      const int slot = slotOf(k, pass);
      const char* text = knownEmpty.test(static_cast<std::size_t>(slot)) ? "" : s.text(slot);
      owed[k][pass] = !*text && (owed[k][pass] || mayOweFile(path));
      if (owed[k][pass] || writeFile(path, text)) continue;
      ShowMessage(path, kTemporaryFileCaption, MsgIcon::None, MsgOk | MsgCancel);
      // A partial set would let a run compile stale texts as if they were current: remove it all.
      RemoveModelTextTempFiles();
      return false;
    }
  }
  return true;
}
