// The XML element sections: the fixed point of write, read and write, a hand-written golden file,
// the stores' reading rules and what damaged sections do to the rest of the model.
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "elements/elements_hooks.h"
#include "services/process_state.h"
#include "support/test_environment.h"

namespace {

std::string Slurp(FILE* f) {
  std::string out;
  int c;
  while ((c = std::fgetc(f)) != EOF) out.push_back(static_cast<char>(c));
  return out;
}

class SectionsTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetProcessState(); }
  std::string dir = testenv::MakeTempDir("sections");

  std::string Write(ElementsModelData& hooks) {
    const std::string path = dir + "/out.txt";
    FILE* f = std::fopen(path.c_str(), "w");
    EXPECT_TRUE(hooks.writeElementSections(f));
    std::fclose(f);
    return testenv::ReadFile(path);
  }
  // Reads the sections from text; returns what the file holds after them.
  std::string Read(ElementsModelData& hooks, const std::string& text, bool expectOk = true) {
    const std::string path = dir + "/in.txt";
    testenv::WriteFile(path, text);
    FILE* f = std::fopen(path.c_str(), "r");
    EXPECT_EQ(hooks.readElementSections(f), expectOk);
    std::string rest = Slurp(f);
    std::fclose(f);
    return rest;
  }
  template <typename Store>
  bool ReadOne(Store& store, const std::string& text) {
    const std::string path = dir + "/one.txt";
    testenv::WriteFile(path, text);
    FILE* f = std::fopen(path.c_str(), "r");
    store.SetWorkPath(dir);
    const bool ok = store.ReadXml(f);
    std::fclose(f);
    return ok;
  }
  template <typename Store>
  std::string WriteOne(const Store& store) {
    const std::string path = dir + "/one-out.txt";
    FILE* f = std::fopen(path.c_str(), "w");
    EXPECT_TRUE(store.WriteXml(f));
    std::fclose(f);
    return testenv::ReadFile(path);
  }
  ElementsModelData Hooks() { return ElementsModelData(dir, StringList{}); }
};

void FillEveryKind(ElementsModelData& hooks) {
  hooks.createModelData();
  SBMLModelData& m = *hooks.Model();
  m.SetModelName("Glycolysis & <friends>");
  m.SetOrganism("E. coli");
  m.SetModelType("12");
  m.SetExpDataFile("/data/runs/exp.txt");

  SBMLCompartment cell;
  cell.name = "cell";
  cell.unit = "l";
  cell.sizes = 2.5;
  cell.cdown = "first\nsecond\n";
  m.Compartments().Add(cell);

  SBMLSpecies glc;
  glc.id = "GLC";
  glc.Name = "glucose";
  glc.Compartment = "cell";
  glc.Concentration = 0.3333333333;
  glc.SubstanceUnits = "mM";
  glc.SetFieldText(SBMLSpecies::kChargeS, "-2.7");
  glc.BouCond = 1;
  glc.commentdown = "line one\nline two";
  m.Species().Add(glc);
  SBMLSpecies atp;
  atp.id = "ATP";
  atp.Name = std::string(200000, 'n');  // far longer than any line buffer
  m.Species().Add(atp);

  SBMLParameters k1;
  k1.name = "k1";
  k1.sizes = 1e-7;
  k1.unit = "mM";
  k1.consts = 0;
  m.Parameters()->Add(k1);
  auto second = std::make_unique<SBMLParametersEngine>();
  SBMLParameters vmax;
  vmax.name = "Vmax";
  vmax.unit = "conc";
  second->Add(vmax);
  m.Repository().AddList("Fitted", "from the \"fit\"", std::move(second));
  m.Repository().SetDefaultName("Fitted");

  SBMLRules rule;
  rule.id = "r1";
  rule.formula = "x = a\n + b";
  rule.SetType("Rate");
  rule.eccode = "1.1.1.1";
  m.Rules().Add(rule);

  SBMLReactions pgi;
  pgi.id = "PGI";
  pgi.name = "isomerase";
  pgi.KineticLaw = "k1*GLC";
  pgi.Reversible = 0;
  pgi.RiModelS = 4;
  pgi.RKPMet = "a\nb";
  pgi.SetStoichiometry("B", "-2");
  pgi.SetStoichiometry("A", "-1");
  pgi.SetStoichiometry("C", "1");
  pgi.SetModifier("E", "0");
  m.Reactions().Add(pgi);
  SBMLReactions empty;
  empty.id = "R2";
  m.Reactions().Add(empty);

  content ref;
  ref.id = "ref1";
  ref.author = "A. Author";
  ref.title = "On listSpecies and </listSpecies>";
  ref.year = "1998a";
  m.Content().Add(ref);

  SBMLUnit mole;
  mole.id = "u1";
  mole.kind = "mole";
  mole.scale = -3;
  mole.multiplier = 1.23456789;
  hooks.Units().AddUnit(mole);
  SBMLUnitDefinition mM{"mM", "millimolar", {mole}};
  hooks.Units().AddDefinition(mM);
  SBMLUnit missing;
  missing.id = "nodata";
  SBMLUnitDefinition conc{"conc", "concentration", {mole, missing}};
  hooks.Units().AddDefinition(conc);
}

TEST_F(SectionsTest, WriteReadWriteIsAFixedPoint) {
  ElementsModelData first = Hooks();
  FillEveryKind(first);
  const std::string once = Write(first);

  ElementsModelData second = Hooks();
  second.createModelData();
  EXPECT_EQ(Read(second, once + "22jun2007\n         \n"), "22jun2007\n         \n");
  const std::string twice = Write(second);
  EXPECT_EQ(twice, once);

  SBMLModelData& m = *second.Model();
  EXPECT_EQ(m.ModelName(), "Glycolysis & <friends>");
  EXPECT_EQ(m.ModelType(), 12);
  EXPECT_EQ(m.ExpDataFile(), "exp.txt");
  ASSERT_EQ(m.Compartments().Count(), 2);
  EXPECT_EQ(m.Compartments().At(1).cdown, "first\nsecond\n");
  ASSERT_EQ(m.Species().Count(), 2);
  EXPECT_EQ(m.Species().At(0).ChargeS, -2);
  EXPECT_EQ(m.Species().At(0).FieldText(SBMLSpecies::kConcentration), "0.333333");
  EXPECT_EQ(m.Species().At(0).commentdown, "line one\nline two");
  EXPECT_EQ(m.Species().At(1).Name.size(), 200000u);
  ASSERT_EQ(m.Repository().Count(), 2);
  EXPECT_EQ(m.Repository().DefaultName(), "Fitted");
  EXPECT_EQ(m.Repository().List(1).comment, "from the \"fit\"");
  EXPECT_EQ(m.Parameters()->At(0).sizes, 1e-7);
  EXPECT_EQ(m.Rules().At(0).formula, "x = a\n + b");
  EXPECT_EQ(m.Rules().At(0).type, 2);
  const SBMLReactions& pgi = m.Reactions().At(0);
  std::string id;
  int value = 0;
  ASSERT_TRUE(pgi.GetSubstrate(1, id, value));
  EXPECT_EQ(id + IntToString(value), "A-1");
  ASSERT_TRUE(pgi.GetSubstrate(2, id, value));
  EXPECT_EQ(id + IntToString(value), "B-2");
  ASSERT_TRUE(pgi.GetProduct(1, id, value));
  EXPECT_EQ(id + IntToString(value), "C1");
  ASSERT_TRUE(pgi.GetModifier(1, id, value));
  EXPECT_EQ(id + IntToString(value), "E0");
  EXPECT_EQ(pgi.RKPMet, "a\nb");
  EXPECT_EQ(m.Content().At(0).title, "On listSpecies and </listSpecies>");
}

TEST_F(SectionsTest, NewModelWritesTheSectionsOfAnEmptySubsystem) {
  ElementsModelData hooks = Hooks();
  hooks.createModelData();
  EXPECT_EQ(Write(hooks),
            "<listModelData>\n"
            "   <item>\n"
            "      <name></name>\n"
            "      <organizm></organizm>\n"
            "      <modeltype>0</modeltype>\n"
            "      <expdata></expdata>\n"
            "   </item>\n"
            "</listModelData>\n"
            "<listUnits size=\"1\">\n"  // the default compartment's empty unit is a unit name
            "</listUnits>\n"
            "<listComp size=\"1\">\n"
            "   <item>\n"
            "      <name>Default_qz</name>\n"
            "      <comment></comment>\n"
            "      <unit></unit>\n"
            "      <outside></outside>\n"
            "      <spdim>3</spdim>\n"
            "      <sizes>1</sizes>\n"
            "      <const>0</const>\n"
            "      <rrule></rrule>\n"
            "      <cdown></cdown>\n"
            "   </item>\n"
            "</listComp>\n"
            "<listSpecies size=\"0\">\n"
            "</listSpecies>\n"
            "<listRepository size=\"1\" default=\"List1\">\n"
            "   <item>\n"
            "      <name>List1</name>\n"
            "      <comment></comment>\n"
            "      <listParameters size=\"0\">\n"
            "      </listParameters>\n"
            "   </item>\n"
            "</listRepository>\n"
            "<listRules size=\"0\">\n"
            "</listRules>\n"
            "<listReactions size=\"0\">\n"
            "</listReactions>\n"
            "<listcontent size=\"0\">\n"
            "</listcontent>\n");
}

TEST_F(SectionsTest, GoldenFileLoadsToExpectedValues) {
  ElementsModelData hooks = Hooks();
  hooks.createModelData();
  const std::string golden =
      testenv::ReadFile(testenv::SourceDir() + "/tests/elements/data/golden_sections.txt");
  EXPECT_EQ(Read(hooks, golden), "22jun2007\n         \n");
  SBMLModelData& m = *hooks.Model();
  EXPECT_EQ(m.ModelName(), "Toy model");
  EXPECT_EQ(m.Organism(), "yeast cell");  // white space condensed
  EXPECT_EQ(m.ModelType(), 3);
  EXPECT_EQ(m.ExpDataFile(), "toy.dat");

  const SBMLUnitDefinition* mM = hooks.Units().FindDefinition("mM");
  ASSERT_NE(mM, nullptr);
  ASSERT_EQ(mM->units.size(), 1u);
  EXPECT_EQ(mM->units[0].kind, "mole");
  EXPECT_EQ(mM->units[0].scale, -3);
  EXPECT_DOUBLE_EQ(hooks.Units().FindUnit("u1")->multiplier, 1.234568);

  ASSERT_EQ(m.Compartments().Count(), 2);
  EXPECT_EQ(m.Compartments().At(0).name, "cytosol");
  EXPECT_EQ(m.Compartments().At(0).const_, 1);  // "true"
  EXPECT_EQ(m.Compartments().At(1).sizes, 0);   // written back as 1
  EXPECT_EQ(m.Compartments().At(1).FieldText(SBMLCompartment::kSizes), "1");
  EXPECT_EQ(m.Compartments().At(1).const_, 0);  // empty element

  ASSERT_EQ(m.Species().Count(), 3);  // size 1 does not limit the items
  const SBMLSpecies& s = m.Species().At(0);
  EXPECT_EQ(s.Name, "S & T");
  EXPECT_EQ(s.Compartment, "cytosol");
  EXPECT_EQ(s.Concentration, 1.5);
  EXPECT_EQ(s.ChargeS, 2);
  EXPECT_EQ(s.Const, 1);
  EXPECT_EQ(s.OnlySubUnits, 0);  // "TRUE"
  EXPECT_EQ(s.comment, "a b");   // a line break became a blank
  EXPECT_EQ(s.commentdown, "x\ny");
  EXPECT_EQ(m.Species().At(1).Alias, "");  // missing element: empty, not the default
  EXPECT_EQ(m.Species().At(1).FieldText(SBMLSpecies::kChargeS), "");
  EXPECT_EQ(m.Species().At(2).id, "");  // item without id: all texts empty
  EXPECT_EQ(m.Species().At(2).Compartment, "");

  ASSERT_EQ(m.Repository().Count(), 1);
  EXPECT_EQ(m.Repository().DefaultName(), "Nowhere");
  const SBMLParametersEngine& p = *m.Repository().List(0).store;
  ASSERT_EQ(p.Count(), 2);
  EXPECT_EQ(p.At(0).consts, 0);  // "TRUE"
  EXPECT_EQ(p.At(0).rrule, "");  // never read
  EXPECT_EQ(p.At(1).consts, 1);
  EXPECT_EQ(p.At(1).sizes, 0);  // not a number

  ASSERT_EQ(m.Rules().Count(), 2);            // size 0 is not consulted
  EXPECT_EQ(m.Rules().At(0).TypeName(), "");  // "Assignment" is not a type name
  EXPECT_EQ(m.Rules().At(1).type, 3);

  ASSERT_EQ(m.Reactions().Count(), 1);
  const SBMLReactions& r = m.Reactions().At(0);
  EXPECT_EQ(r.Reversible, 0);          // "TRUE"
  EXPECT_EQ(r.substrates.size(), 1u);  // -1 kept, 1.5 dropped
  EXPECT_EQ(r.products.size(), 2u);    // the positive value listed as substrate, and the product
  EXPECT_EQ(r.products.at("P"), 2);
  EXPECT_EQ(r.products.at("Q"), 1);
  EXPECT_EQ(r.modifiers.size(), 0u);

  ASSERT_EQ(m.Content().Count(), 1);
  EXPECT_EQ(m.Content().At(0).year, "1998a");

  // The same file with Windows line ends reads to the same model.
  std::string crlf;
  for (char c : golden) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  ElementsModelData other = Hooks();
  other.createModelData();
  EXPECT_EQ(Read(other, crlf), "22jun2007\r\n         \r\n");
  EXPECT_EQ(Write(other), Write(hooks));
}

TEST_F(SectionsTest, DamagedSectionsLoseNothingElse) {
  ElementsModelData good = Hooks();
  FillEveryKind(good);
  std::string text = Write(good);
  // Species: not well-formed XML; rules: closing tag missing; an unknown element in the content.
  const size_t species = text.find("      <Name>glucose</Name>");
  text.replace(species, 26, "      <Name>glucose</Nme>");
  text.erase(text.find("</listRules>\n"), 13);
  text.insert(text.find("      <author>"), "      <unknown>x</unknown>\n");

  ElementsModelData hooks = Hooks();
  hooks.createModelData();
  EXPECT_EQ(Read(hooks, text + "22jun2007\n", false), "22jun2007\n");
  SBMLModelData& m = *hooks.Model();
  EXPECT_EQ(m.Species().Count(), 0);
  EXPECT_EQ(m.Rules().Count(), 0);
  EXPECT_EQ(m.ModelName(), "Glycolysis & <friends>");
  EXPECT_EQ(m.Compartments().Count(), 2);
  EXPECT_EQ(m.Repository().Count(), 2);
  EXPECT_EQ(m.Reactions().Count(), 2);
  ASSERT_EQ(m.Content().Count(), 1);
  EXPECT_EQ(m.Content().At(0).author, "x");  // by position after id, whatever the name
  EXPECT_EQ(m.Content().At(0).title, "A. Author");
}

TEST_F(SectionsTest, MissingSectionsAreSkippedAndLaterOnesStillRead) {
  ElementsModelData good = Hooks();
  FillEveryKind(good);
  std::string text = Write(good);
  const size_t from = text.find("<listRules");
  const size_t to = text.find("</listRules>\n") + 13;
  text.erase(from, to - from);

  ElementsModelData hooks = Hooks();
  hooks.createModelData();
  EXPECT_EQ(Read(hooks, text + "22jun2007\n", false), "22jun2007\n");
  EXPECT_EQ(hooks.Model()->Rules().Count(), 0);
  EXPECT_EQ(hooks.Model()->Reactions().Count(), 2);
  EXPECT_EQ(hooks.Model()->Content().Count(), 1);

  // A version-9 style file without any section leaves the object as constructed.
  ElementsModelData bare = Hooks();
  bare.createModelData();
  EXPECT_EQ(Read(bare, "22jun2007\n", false), "22jun2007\n");
  EXPECT_EQ(bare.Model()->ModelType(), 0);
  EXPECT_EQ(bare.Model()->Compartments().Count(), 1);
  EXPECT_EQ(bare.Model()->Repository().List(0).name, "List1");
}

TEST_F(SectionsTest, ValuesAreBytesInEitherEncoding) {
  contentEngine store;
  content record;
  record.id = "M\xfcller";                    // Latin-1
  record.author = "\xe9";                     // a lone Latin-1 byte right before the end tag
  record.title = "caf\xc3\xa9 \xe2\x82\xac";  // UTF-8
  store.Add(record);
  const std::string text = WriteOne(store);
  contentEngine loaded;
  ASSERT_TRUE(ReadOne(loaded, text));
  ASSERT_EQ(loaded.Count(), 1);
  EXPECT_EQ(loaded.At(0).id, record.id);
  EXPECT_EQ(loaded.At(0).author, record.author);
  EXPECT_EQ(loaded.At(0).title, record.title);
}

// A section is parsed from the model file's lines alone: a work folder that cannot be written does
// not keep a model from being read, and a section that does not parse keeps what the store held.
TEST_F(SectionsTest, SectionsReadWithoutAWritableWorkFolderAndABadOneKeepsTheStore) {
  struct Case {
    const char* file;
    bool read;
    const char* firstId;
  };
  const Case cases[] = {
      {"<listSpecies size=\"1\">\n   <item>\n      <id>new</id>\n   </item>\n</listSpecies>\n", true, "new"},
      {"<listSpecies size=\"1\">\r\n   <item>\r\n      <id>new</id>\r   </item>\r\n</listSpecies>\r\n", true,
       "new"},
      {"<listSpecies size=\"1\">\n   <item>\n      <id>new</di>\n   </item>\n</listSpecies>\n", false,
       "kept"},
  };
  for (const Case& c : cases) {
    SBMLSpeciesEngine store;
    SBMLSpecies kept;
    kept.id = "kept";
    store.Add(kept);
    const std::string path = dir + "/one.txt";
    testenv::WriteFile(path, c.file);
    FILE* f = std::fopen(path.c_str(), "rb");
    store.SetWorkPath(dir + "/no/such/folder");
    EXPECT_EQ(store.ReadXml(f), c.read) << c.file;
    std::fclose(f);
    ASSERT_EQ(store.Count(), 1) << c.file;
    EXPECT_EQ(store.At(0).id, c.firstId) << c.file;
  }
}

TEST_F(SectionsTest, ModelDataItemRules) {
  struct Case {
    const char* item;
    int type;
    const char* expdata;
  };
  const Case cases[] = {
      {"<name>n</name><organizm>o</organizm><modeltype>12</modeltype><expdata>e</expdata>", 12, "e"},
      {"<name>n</name><organizm>o</organizm><modeltype>1.5</modeltype><expdata>e</expdata>", 7, "e"},
      {"<name>n</name><organizm>o</organizm><modeltype></modeltype><expdata>e</expdata>", 0, "e"},
      {"<name>n</name><organizm>o</organizm>", 7, ""},
      {"<name>n</name><x>o</x><y> 4 </y><z>e</z>", 4, "e"},  // by position, whatever the names
  };
  for (const auto& c : cases) {
    SBMLModelData m(dir, nullptr, StringList{});
    m.SetModelType("7");
    ASSERT_TRUE(ReadOne(m, std::string("<listModelData>\n<item>") + c.item + "</item>\n</listModelData>\n"));
    EXPECT_EQ(m.ModelType(), c.type) << c.item;
    EXPECT_EQ(m.ExpDataFile(), c.expdata) << c.item;
    EXPECT_EQ(m.Organism(), "o") << c.item;
  }
}

TEST_F(SectionsTest, UnitsClashingIdsAndKindlessParts) {
  CvlmUnitsEngine units;
  SBMLUnit u1;
  u1.id = "u1";
  u1.kind = "mole";
  units.AddUnit(u1);
  units.AddDefinition({"conc", "stored", {u1}});
  // A second model: u1 with another scale, a different "conc", and a part without data.
  ASSERT_TRUE(
      ReadOne(units,
              "<listUnits size=\"2\">\n"
              "   <item>\n      <id>mM</id>\n      <name>mm</name>\n      <unitList size=\"2\">\n"
              "         <item><id>u1</id><kind>mole</kind><exponent>1</exponent><scale>-3</scale>"
              "<multiplier>1</multiplier><offset>0</offset></item>\n"
              "         <item><id>bare</id><kind></kind><exponent></exponent></item>\n"
              "      </unitList>\n   </item>\n"
              "   <item>\n      <id>conc</id>\n      <name>other</name>\n      <unitList size=\"0\">\n"
              "      </unitList>\n   </item>\n"
              "</listUnits>\n"));
  ASSERT_NE(units.FindUnit("unit1"), nullptr);
  EXPECT_EQ(units.FindUnit("unit1")->scale, -3);
  EXPECT_EQ(units.FindUnit("u1")->scale, 0);
  EXPECT_NE(units.FindKindlessUnit("bare"), nullptr);
  EXPECT_EQ(units.FindDefinition("conc")->name, "stored");
  const std::string out = [&] {
    const std::string path = dir + "/units.txt";
    FILE* f = std::fopen(path.c_str(), "w");
    EXPECT_TRUE(units.WriteXml(f, StringList{"mM", "undefined"}));
    std::fclose(f);
    return testenv::ReadFile(path);
  }();
  EXPECT_EQ(out,
            "<listUnits size=\"2\">\n"
            "   <item>\n"
            "      <id>mM</id>\n"
            "      <name>mm</name>\n"
            "      <unitList size=\"2\">\n"
            "         <item>\n"
            "            <id>unit1</id>\n"
            "            <kind>mole</kind>\n"
            "            <exponent>1</exponent>\n"
            "            <scale>-3</scale>\n"
            "            <multiplier>1.000000e+00</multiplier>\n"
            "            <offset>0.000000e+00</offset>\n"
            "         </item>\n"
            "         <item>\n"
            "            <id>bare</id>\n"
            "            <kind></kind>\n"
            "            <exponent></exponent>\n"
            "            <scale></scale>\n"
            "            <multiplier></multiplier>\n"
            "            <offset></offset>\n"
            "         </item>\n"
            "      </unitList>\n"
            "   </item>\n"
            "</listUnits>\n");
}

TEST_F(SectionsTest, SizeAttributesThatStopReading) {
  SBMLSpeciesEngine species;
  SBMLSpecies kept;
  kept.id = "kept";
  species.Add(kept);
  ASSERT_TRUE(ReadOne(species, "<listSpecies size=\"0\">\n<item><id>x</id></item>\n</listSpecies>\n"));
  EXPECT_EQ(species.At(0).id, "kept");

  SBMLCompartmentEngine compartments;
  ASSERT_TRUE(ReadOne(compartments, "<listComp size=\"1\">\n<item><name>Cell</name></item>\n</listComp>\n"));
  EXPECT_EQ(compartments.At(0).name, "Default_qz");

  SBMLReactionsEngine reactions;
  ASSERT_TRUE(ReadOne(reactions, "<listReactions size=\"x\">\n<item><id>x</id></item>\n</listReactions>\n"));
  EXPECT_EQ(reactions.Count(), 0);
  ASSERT_TRUE(
      ReadOne(reactions,
              "<listReactions size=\"1\">\n<item><id>R</id><a/><b/><c/><d/><e/><f/><g/><h/><i/>"
              "<j/><k/><l/><SubsSize>0</SubsSize><ProdSize>3</ProdSize><listProducts>"
              "<product><id>P</id><value>1</value></product><product><id>Q</id><value>2</value></product>"
              "</listProducts><ModSize>1</ModSize><listModifiers><modifier><id>M</id><value>-1</value>"
              "</modifier></listModifiers></item>\n</listReactions>\n"));
  ASSERT_EQ(reactions.Count(), 1);
  EXPECT_EQ(reactions.At(0).products.size(), 2u);
  EXPECT_EQ(reactions.At(0).modifiers.at("M"), -1);
  EXPECT_EQ(reactions.At(0).Reversible, 0);  // empty element
}

TEST_F(SectionsTest, CollectUnitNamesIsSortedAndKeepsTheEmptyName) {
  SBMLModelData m(dir, nullptr, StringList{});
  m.Compartments().Clear(false);
  SBMLCompartment c;
  c.unit = "mM";
  m.Compartments().Add(c);
  c.unit = "l";
  m.Compartments().Add(c);
  SBMLSpecies s;
  s.SubstanceUnits = "mM";
  m.Species().Add(s);
  StringList names{"stale"};
  m.CollectUnitNames(names);
  EXPECT_EQ(names, (StringList{"", "l", "mM"}));

  ParamRepEngine repository(nullptr);
  EXPECT_EQ(repository.List(0).name, "List1");
  EXPECT_EQ(repository.NewListName(), "List2");
  repository.AddList("MyList2", "", nullptr);
  repository.AddList("List3", "", nullptr);
  repository.AddList("List1a", "", nullptr);
  EXPECT_EQ(repository.NewListName(), "List4");
}

}  // namespace
