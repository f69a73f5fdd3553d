// Identifiers of the model language made from outside names.

#include <gtest/gtest.h>

#include "core/util/model_names.h"

// Keywords and built-in function names such as exp, pow and ifgt get a trailing underscore,
// delimiters become underscores, a leading digit gets a leading underscore and the empty name
// becomes "_"; "expo" is left as it is, so only whole names are matched.
TEST(ModelNames, IdentifiersAvoidKeywordsAndBuiltInFunctions) {
  struct Case {
    const char* name;
    const char* identifier;
    bool isIdentifier;
  } cases[] = {
      {"ATP", "ATP", true},       {"if", "if_", false},   {"while", "while_", false},
      {"exp", "exp_", false},     {"pow", "pow_", false}, {"ifgt", "ifgt_", false},
      {"log10", "log10_", false}, {"expo", "expo", true}, {"NAD+ (ox)", "NAD___ox_", false},
      {"2PG", "_2PG", false},     {"", "_", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ModelIdentifierFor(c.name), c.identifier) << c.name;
    EXPECT_EQ(IsModelIdentifier(c.name), c.isIdentifier) << c.name;
  }
}

// Once "exp_" is reserved, "exp" cannot take it and gets the suffix "_2" after it; a repeated name
// also gets "_2".
TEST(ModelNames, AssignedIdentifiersDifferPairwise) {
  ModelIdentifiers identifiers;
  identifiers.reserve("exp_");
  EXPECT_EQ(identifiers.assign("exp"), "exp__2");
  EXPECT_EQ(identifiers.assign("S1"), "S1");
  EXPECT_EQ(identifiers.assign("S1"), "S1_2");
}
