// SBML maths in the model language and back: derivatives by time, factorials, the export's forms.

#include <gtest/gtest.h>
#include <sbml/SBMLTypes.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "elements/sbml/sbml_math.h"

namespace {

// t stands for time, p changes at rate dp, k is a constant, s has no known derivative.
ASTNode_t* derivativeOfName(const std::string& name) {
  if (name == "t") {
    ASTNode_t* one = ASTNode_createWithType(AST_REAL);
    ASTNode_setReal(one, 1);
    return one;
  }
  if (name == "p") {
    ASTNode_t* rate = ASTNode_createWithType(AST_NAME);
    ASTNode_setName(rate, "dp");
    return rate;
  }
  if (name == "k") {
    ASTNode_t* zero = ASTNode_createWithType(AST_REAL);
    ASTNode_setReal(zero, 0);
    return zero;
  }
  return nullptr;
}

// The derivative as SBML's formula text, or "missing: <part>".
std::string derivative(const std::string& formula) {
  ASTNode_t* math = SBML_parseL3Formula(formula.c_str());
  std::string missing;
  ASTNode_t* d = MathDerivative(math, derivativeOfName, missing);
  ASTNode_free(math);
  if (!d) return "missing: " + missing;
  char* text = SBML_formulaToL3String(d);
  std::string result = text;
  std::free(text);
  ASTNode_free(d);
  return result;
}

struct DerivativeCase {
  const char* formula;
  const char* expected;
};

TEST(SbmlMathDerivative, SumsProductsQuotientsPowersAndFunctions) {
  const DerivativeCase cases[] = {
      {"3", "0"},
      {"k", "0"},
      {"t", "1"},
      {"p", "dp"},
      {"k * p", "dp * k"},
      {"p * t + 2", "dp * t + 1 * p"},
      {"p - t", "dp + -1"},
      {"-p", "-dp"},
      {"p / t", "dp / t + -(p * 1 / t^2)"},
      {"k / p", "-(k * dp / p^2)"},
      {"p^2", "dp * (2 * p^(2 - 1))"},
      {"pow(2, t)", "1 * ln(2) * 2^t"},
      {"exp(p)", "dp * exp(p)"},
      {"ln(t)", "1 * (1 / t)"},
      {"sin(t)", "1 * cos(t)"},
      {"cos(p)", "dp * -sin(p)"},
      {"sqrt(t)", "1 * ((1 / 2) * t^(1 / 2 - 1))"},
      {"piecewise(t, t > 1, 0)", "piecewise(1, t > 1, 0)"},
      {"pow(t, p)", "1 * (p * t^(p - 1)) + dp * ln(t) * t^p"},
      {"tan(t)", "1 * cos(t)^-2"},
      {"3 * t * p", "1 * (3 * p) + dp * (3 * t)"},
      {"k * s", "missing: s"},
      {"floor(t)", "missing: floor(t)"},
  };
  for (const DerivativeCase& c : cases) EXPECT_EQ(derivative(c.formula), c.expected) << c.formula;
}

// n! of a changing n is the product of the factors up to n, picked by conditionals; of a number it
// is the number's value.
TEST(SbmlMathText, FactorialOfAChangingArgumentIsAProductOfConditionals) {
  ASTNode_t* math = SBML_parseL3Formula("factorial(ceil(n))");
  std::string missing;
  const std::string text = MathToModelText(
      math, [](const std::string& id) { return id; }, missing);
  ASTNode_free(math);
  EXPECT_EQ(missing, "");
  EXPECT_EQ(text.rfind("ifgt(ceil(n), 170, 1e308, ifle(2, ceil(n), 2, 1)*ifle(3, ceil(n), 3, 1)*", 0), 0u)
      << text;
  EXPECT_NE(text.find("*ifle(170, ceil(n), 170, 1))"), std::string::npos);

  math = SBML_parseL3Formula("factorial(4)");
  EXPECT_EQ(MathToModelText(
                math, [](const std::string& id) { return id; }, missing),
            "24");
  ASTNode_free(math);
}

// The formula with each "@" replaced by the formula itself, depth times over ("@" at the bottom
// is x).
std::string nested(const std::string& form, int depth) {
  std::string formula = "x";
  for (int d = 0; d < depth; ++d) {
    std::string next;
    for (char c : form) next += c == '@' ? formula : std::string(1, c);
    formula = next;
  }
  return formula;
}

// Every form the translation writes names its argument once: with the arguments held, a nested
// formula's text with its statements grows with its depth, not as a power of it.
TEST(SbmlMathText, NestedFormsGrowWithTheirDepthOnly) {
  const std::vector<std::pair<std::string, int>> forms = {
      {"factorial(@+1)", 2},   {"arccot(@+1)", 8},      {"max(@+1, y, z)", 8}, {"min(y, @+1)", 8},
      {"quotient(@+1, y)", 8}, {"lt(y, @+1, z, 2)", 8}, {"tanh(@+1)", 8},
  };
  for (const auto& [form, depth] : forms) {
    const std::string formula = nested(form, depth);
    ASTNode_t* math = SBML_parseL3Formula(formula.c_str());
    ASSERT_NE(math, nullptr) << formula;
    std::string missing, held;
    int helpers = 0;
    const std::string text = MathToModelText(
        math, [](const std::string& id) { return id; }, missing,
        [&](const std::string& argument) {
          const std::string name = "H" + std::to_string(++helpers);
          held += name + "=" + argument + ";";
          return name;
        });
    ASTNode_free(math);
    EXPECT_EQ(missing, "") << form;
    EXPECT_LT(text.size() + held.size(), 8000u * depth) << form;
  }
}

// The text is measured as it grows: a form that would grow far past the limit is refused before it
// is built.
TEST(SbmlMathText, ATextPastTheLimitIsRefusedAsItGrows) {
  ASTNode_t* math = SBML_parseL3Formula(nested("factorial(@+1)", 3).c_str());
  std::string missing;
  EXPECT_THROW(MathToModelText(
                   math, [](const std::string& id) { return id; }, missing, nullptr, 100000),
               SbmlMathTooLong);
  ASTNode_free(math);
}

// libSBML reads a sum of many terms as a chain of two-term sums nested to the left; the text is
// one sum, made without recursion as deep as the chain.
TEST(SbmlMathText, ALongSumIsOneSum) {
  ASTNode_t* math = ASTNode_createWithType(AST_NAME);
  ASTNode_setName(math, "x");
  std::string formula = "x";
  for (int k = 0; k < 20000; ++k) {
    ASTNode_t* sum = ASTNode_createWithType(AST_PLUS);
    ASTNode_t* term = ASTNode_createWithType(AST_NAME);
    ASTNode_setName(term, "x");
    ASTNode_addChild(sum, math);
    ASTNode_addChild(sum, term);
    math = sum;
    formula += "+x";
  }
  std::string missing;
  EXPECT_EQ(MathToModelText(
                math, [](const std::string& id) { return id; }, missing),
            formula);
  ASTNode_free(math);
}

// The model's time and conditionals become SBML's own across a sum of many terms, in a walk that
// keeps its own stack and asks the stop as it goes: a stop ends it with nothing made.
TEST(SbmlMathFromText, ALongSumOfConditionalsBecomesSbmlFormsAndEndsOnStop) {
  const std::string term = "ifgt(X[0],1,a,b)";
  ASTNode_t* one = ModelTextToMath(term);
  ASSERT_NE(one, nullptr);
  char* text = SBML_formulaToL3String(one);
  EXPECT_STREQ(text, "piecewise(a, time > 1, b)");
  std::free(text);
  ASTNode_free(one);

  std::string formula = term;
  for (int k = 1; k < 10000; ++k) formula += "+" + term;
  ASTNode_t* math = ModelTextToMath(formula);
  ASSERT_NE(math, nullptr);
  int pieces = 0, times = 0, conditionals = 0;
  AnyMathNode(math, [&](const ASTNode_t* node) {
    pieces += ASTNode_getType(node) == AST_FUNCTION_PIECEWISE;
    times += ASTNode_getType(node) == AST_NAME_TIME;
    conditionals += ASTNode_getType(node) == AST_FUNCTION;
    return false;
  });
  ASTNode_free(math);
  EXPECT_EQ(pieces, 10000);
  EXPECT_EQ(times, 10000);
  EXPECT_EQ(conditionals, 0);

  int looks = 0;
  EXPECT_EQ(ModelTextToMath(formula, [&looks] { return ++looks == 2; }), nullptr);
  EXPECT_EQ(looks, 2);
}

}  // namespace
