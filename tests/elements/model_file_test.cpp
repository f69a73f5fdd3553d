// The model elements inside a whole model file: installed as the model file's hooks, a model with
// elements saves, loads and saves again unchanged, and the file reader finds its end marker.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "core/store/model_data_hooks.h"
#include "core/store/model_file.h"
#include "core/store/model_store.h"
#include "elements/elements_hooks.h"
#include "platform/dialogs.h"
#include "support/test_environment.h"

namespace {

TEST(ModelFileTest, ElementsSurviveSaveLoadSave) {
  ScriptedDialogService dialogs;
  ScopedDialogService scoped(&dialogs);
  const std::string dir = testenv::MakeTempDir("modelfile");
  ElementsModelData elements(dir, StringList{testenv::ProgramHome()});
  SetModelDataHooks(&elements);

  ASSERT_EQ(AllocateModelStore(), 1);
  ASSERT_NE(elements.Model(), nullptr);
  EXPECT_FALSE(elements.Model()->OdeTask().Sections().empty());
  elements.Model()->SetModelName("with <elements>");
  SBMLSpecies species;
  species.id = "S1";
  species.commentdown = "two\nlines";
  elements.Model()->Species().Add(species);
  SBMLReactions reaction;
  reaction.id = "R1";
  reaction.SetStoichiometry("S1", "-1");
  elements.Model()->Reactions().Add(reaction);
  elements.Lists().functionNames = {"f"};
  elements.Lists().functionFormulas = {"x*2"};
  // Without a compartment the load would add the default one to the lists (shown after loading).
  for (auto& list : elements.Lists().compartments) list = {"1"};

  ModelFilePath = dir + "/model.vmr";
  ASSERT_EQ(WriteModelFile(), 0);
  const std::string saved = testenv::ReadFile(ModelFilePath);
  FreeModelStore();
  EXPECT_EQ(elements.Model(), nullptr);
  elements.Lists() = ElementLists();

  ASSERT_EQ(AllocateModelStore(), 1);
  ASSERT_EQ(ReadModelFile(), 1);
  EXPECT_EQ(LastModelReadVerdict(), ModelReadVerdict::Success);
  ASSERT_NE(elements.Model(), nullptr);
  EXPECT_EQ(elements.Model()->ModelName(), "with <elements>");
  ASSERT_EQ(elements.Model()->Species().Count(), 1);
  EXPECT_EQ(elements.Model()->Species().At(0).commentdown, "two\nlines");
  EXPECT_EQ(elements.Model()->Reactions().At(0).substrates.at("S1"), -1);
  EXPECT_EQ(elements.Lists().functionFormulas, (StringList{"x*2"}));

  ASSERT_EQ(WriteModelFile(), 0);
  EXPECT_TRUE(testenv::ReadFile(ModelFilePath) == saved) << "the second save differs from the first";
  FreeModelStore();
  SetModelDataHooks(nullptr);
  for (const auto& shown : dialogs.messages) ADD_FAILURE() << "unexpected message: " << shown.request.text;
}

}  // namespace
