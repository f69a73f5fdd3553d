#include "core/store/store_state.h"

#include <algorithm>
#include <iterator>

#include "core/store/experimental_data.h"
#include "core/store/message_log.h"
#include "core/store/model_file.h"
#include "core/store/model_helpers.h"
#include "core/store/model_settings.h"
#include "core/store/model_store.h"
#include "core/store/model_temp_files.h"

void ResetModelStoreState() {
  FreeModelStore();
  StoreOptions = StorePreferences{};
  ModelContext = 1;
  IgnoreNoBuffer = IgnoreOverrun = 0;
  SetOverrunQuestions(true);
  ResetModelSettings();
  ModelFilePath.clear();
  BackupFilePath.clear();
  ImportModelPath.clear();
  // The output path writes the columns of this copy; a run that does not copy the model's names
  // first (the window and vlmrun do) must not write the last model's.
  for (ShortName& name : FileOutputVariables) std::fill(std::begin(name), std::end(name), '\0');
  // The fit turns the missing-file question on for its own read and leaves it on.
  ReportMissingExpData = 0;
  // Built from the model file's name; a new model without a file must not take the last model's.
  ForgetModelTextTempFileNames();
}
