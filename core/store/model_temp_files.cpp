#include "core/store/model_temp_files.h"

#include <cstdio>
#include <cstring>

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
}

void ForgetModelTextTempFileNames() {
  for (auto& context : names)
    for (std::string& name : context) std::string().swap(name);
}

std::string ModelTextTempFileName(int context, int pass) {
  if (context < 0 || context >= kModelContextCount || pass < 0 || pass >= kPasses) return std::string();
  if (names[context][pass].empty()) BuildModelTextTempFileNames();
  return names[context][pass];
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
      if (writeFile(path, knownEmpty.test(static_cast<std::size_t>(slot)) ? "" : s.text(slot))) continue;
      ShowMessage(path, kTemporaryFileCaption, MsgIcon::None, MsgOk | MsgCancel);
      // A partial set would let a run compile stale texts as if they were current: remove it all.
      for (int context = 0; context < kModelContextCount; ++context)
        for (int p = 0; p < kPasses; ++p) std::remove(names[context][p].c_str());
      return false;
    }
  }
  return true;
}
