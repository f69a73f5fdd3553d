// The variables of the file output: one word each, "tmp" for an empty entry.

#include <string>

#include "core/store/model_file_items.h"
#include "core/store/model_settings.h"

void WriteFileOutputVariables(ModelWriter& w) {
  const ModelOptionsRecord& o = ModelOptions;
  w.put("Variables for FileOutput \n#");
  // An empty entry is written as "tmp" so that every entry stays one word and the reader, which
  // takes the words in turn, keeps each later entry at its position.
  for (int i = 1; i <= kFileOutputVariables; ++i)
    w.print("%s  ", o.FileOutputVariables[i][0] ? o.FileOutputVariables[i] : "tmp");
  w.put("\n");
}

ReadStep ReadFileOutputVariables(ModelReader& r) {
  // When skip reports false, no entry is read and every entry keeps its value.
  if (!r.skip()) return ReadStep::Continue;
  for (int i = 1; i <= kFileOutputVariables; ++i) {
    std::string word;
    // A line with fewer words leaves the later entries as they were; toField is given each field's
    // size.
    if (!r.in_.readWord(word)) break;
    r.toField(ModelOptions.FileOutputVariables[i], sizeof ModelOptions.FileOutputVariables[i], word);
  }
  return ReadStep::Continue;
}
