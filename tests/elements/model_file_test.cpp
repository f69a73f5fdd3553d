// The model elements inside a whole model file: installed as the model file's hooks, a model with
// elements saves, loads and saves again unchanged, and the file reader finds its end marker.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "core/store/message_log.h"
#include "core/store/model_data_hooks.h"
#include "core/store/model_file.h"
#include "core/store/model_store.h"
#include "elements/elements_hooks.h"
#include "platform/dialogs.h"
#include "support/test_environment.h"

namespace {

TEST(ModelFileTest, ElementsSurviveSaveLoadSave) {
  // Dialogs are scripted, and any message shown fails the test at its end.
  ScriptedDialogService dialogs;
  ScopedDialogService scoped(&dialogs);
  const std::string dir = testenv::MakeTempDir("modelfile");
  ElementsModelData elements(dir, StringList{testenv::ProgramHome()});
  // The hooks are installed before the store is allocated, so the model is created through them
  // and Model() becomes non-null.
  SetModelDataHooks(&elements);

  ASSERT_EQ(AllocateModelStore(), 1);
  ASSERT_NE(elements.Model(), nullptr);
  EXPECT_FALSE(elements.Model()->OdeTask().Sections().empty());
  // A name with angle brackets and a comment with a newline check that the saved text escapes and
  // restores both.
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
  // Freeing the store also clears the hooks' model.
  EXPECT_EQ(elements.Model(), nullptr);
  // Cleared so the values checked after loading can only come from the file.
  elements.Lists() = ElementLists();

  ASSERT_EQ(AllocateModelStore(), 1);
  ASSERT_EQ(ReadModelFile(), 1);
  EXPECT_EQ(LastModelReadVerdict(), ModelReadVerdict::Success);
  ASSERT_NE(elements.Model(), nullptr);
  EXPECT_EQ(elements.Model()->ModelName(), "with <elements>");
  ASSERT_EQ(elements.Model()->Species().Count(), 1);
  EXPECT_EQ(elements.Model()->Species().At(0).commentdown, "two\nlines");
  // The stoichiometry text "-1" comes back as the number -1 under the substrate S1.
  EXPECT_EQ(elements.Model()->Reactions().At(0).substrates.at("S1"), -1);
  EXPECT_EQ(elements.Lists().functionFormulas, (StringList{"x*2"}));

  ASSERT_EQ(WriteModelFile(), 0);
  // Save, load and save give identical files.
  EXPECT_TRUE(testenv::ReadFile(ModelFilePath) == saved) << "the second save differs from the first";
  FreeModelStore();
  // Uninstalled before the hooks object goes out of scope.
  SetModelDataHooks(nullptr);
  for (const auto& shown : dialogs.messages) ADD_FAILURE() << "unexpected message: " << shown.request.text;
}

// Hostile sections: nesting that would exhaust the parser's stack and an attribute list that
// would take it minutes are refused with a log line; the sections after them are still read.
TEST(ModelFileTest, SectionsBeyondTheLimitsAreRefused) {
  ScriptedDialogService dialogs;
  ScopedDialogService scoped(&dialogs);
  const std::string dir = testenv::MakeTempDir("hostile");
  ElementsModelData elements(dir, StringList{testenv::ProgramHome()});
  SetModelDataHooks(&elements);
  ASSERT_EQ(AllocateModelStore(), 1);
  SBMLSpecies species;
  species.id = "S1";
  elements.Model()->Species().Add(species);
  SBMLReactions reaction;
  reaction.id = "R1";
  elements.Model()->Reactions().Add(reaction);
  ModelFilePath = dir + "/model.vmr";
  // A base file with one species and one reaction, used as the template for each case.
  ASSERT_EQ(WriteModelFile(), 0);
  const std::string saved = testenv::ReadFile(ModelFilePath);
  FreeModelStore();

  std::string attributes = "<item";
  for (int i = 0; i < 100000; ++i) attributes += " a" + std::to_string(i) + "=\"1\"";
  std::string deep;
  for (int i = 0; i < 40000; ++i) deep += "<a>";
  // Each case is a line too deep, with too many attributes, or with too many elements, along with
  // the reason the log must give.
  struct Case {
    const char* name;
    std::string line;
    const char* reason;
  } cases[] = {
      {"deep", deep + "\n", "nested deeper than 64 levels"},
      {"attributes", attributes + "/>\n", "more than 64 attributes on one tag"},
      {"elements",
       [] {
         std::string many;
         for (int i = 0; i < 200001; ++i) many += "<b/>";
         return many + "\n";
       }(),
       "more than 200000 elements"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = saved;
    // The line is inserted just after the line holding "<listSpecies", so it lies inside the
    // species section.
    const size_t open = text.find('\n', text.find("<listSpecies")) + 1;
    text.insert(open, c.line);
    testenv::WriteFile(ModelFilePath, text);
    ASSERT_EQ(AllocateModelStore(), 1);
    ASSERT_EQ(ReadModelFile(), 1);
    EXPECT_EQ(LastModelReadVerdict(), ModelReadVerdict::Success);
    // The refused section loses its species, while the reaction section after it still loads.
    EXPECT_EQ(elements.Model()->Species().Count(), 0);
    ASSERT_EQ(elements.Model()->Reactions().Count(), 1);
    EXPECT_EQ(elements.Model()->Reactions().At(0).id, "R1");
    const std::string log = MessageLogText();
    // The warning names both the section and the limit it broke.
    EXPECT_NE(log.find(std::string("WARNING: XML section <listSpecies> refused: ") + c.reason + "\n"),
              std::string::npos)
        << log.substr(0, 2000);
    FreeModelStore();
  }
  // Within the limits the same kind of text still reads.
  std::string text = saved;
  // Three levels of nesting and two attributes stay well within the limits, so the species loads
  // and nothing is logged as refused.
  text.insert(text.find('\n', text.find("<listSpecies")) + 1, "<x a=\"1\" b=\"2\"><y><z/></y></x>\n");
  testenv::WriteFile(ModelFilePath, text);
  ASSERT_EQ(AllocateModelStore(), 1);
  ASSERT_EQ(ReadModelFile(), 1);
  EXPECT_EQ(elements.Model()->Species().Count(), 1);
  EXPECT_EQ(std::string(MessageLogText()).find("refused"), std::string::npos);
  FreeModelStore();
  SetModelDataHooks(nullptr);
}

}  // namespace
