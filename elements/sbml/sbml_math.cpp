#include "elements/sbml/sbml_math.h"

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstring>
#include <initializer_list>
#include <vector>

#include "core/util/model_names.h"

namespace {

// The value libSBML gives the avogadro symbol.
constexpr double kAvogadro = 6.02214179e23;
// Stands for X[0] while a formula goes through the SBML formula parser.
constexpr const char* kTimePlaceholder = "velmora_time_";
// How many nodes a walk over maths takes between two looks at the stop request.
constexpr std::size_t kNodesBetweenStopLooks = 4096;

struct Translator {
  const std::function<std::string(const std::string&)>& name;
  std::string& leftOut;
  const std::function<std::string(const std::string&)>* hold;
  std::size_t limit;

  // Every text is measured as it is made, so no part grows far past the limit before it is refused.
  const std::string& measured(const std::string& t) const {
    if (t.size() > limit) throw SbmlMathTooLong{limit};
    return t;
  }

  std::string unsupported(const std::string& what) {
    if (leftOut.empty()) leftOut = what;
    return "0";
  }

  static bool isAtom(const std::string& t) {
    return !t.empty() && t.find_first_of("+-*/^(), ") == std::string::npos;
  }
  static std::string operand(const std::string& t) {
    return isAtom(t) || (!t.empty() && t.front() == '(' && t.back() == ')' && t.find(')') == t.size() - 1)
               ? t
               : "(" + t + ")";
  }

  // An operand: names and numbers as they are, anything else in parentheses.
  std::string child(const ASTNode_t* node, unsigned k) { return operand(text(ASTNode_getChild(node, k))); }

  // The one argument of a form that names it many times: a name that holds its value where the
  // caller gives one, so nested forms grow with their depth, not as a power of it.
  std::string held(const std::string& t) { return isAtom(t) || !hold ? operand(t) : (*hold)(t); }
  std::string held(const ASTNode_t* node) { return held(text(ASTNode_getChild(node, 0))); }

  // A truth value as 1 or 0.
  std::string truth(const ASTNode_t* node) { return text(node); }

  // The conditional that picks `yes` when a compares to b as the relation says, else `no`; null
  // for a type that is no relation of two values.
  static const char* conditional(ASTNodeType_t type) {
    return type == AST_RELATIONAL_GT                                 ? "ifgt("
           : type == AST_RELATIONAL_GEQ                              ? "ifge("
           : type == AST_RELATIONAL_LT                               ? "iflt("
           : type == AST_RELATIONAL_LEQ                              ? "ifle("
           : type == AST_RELATIONAL_EQ || type == AST_RELATIONAL_NEQ ? "ifeq("
                                                                     : nullptr;
  }
  static std::string compare(ASTNodeType_t type, const std::string& a, const std::string& b,
                             const std::string& yes, const std::string& no) {
    // Not equal picks the other way round.
    return conditional(type) + a + ", " + b + ", " +
           (type == AST_RELATIONAL_NEQ ? no + ", " + yes : yes + ", " + no) + ")";
  }

  // The conditional that picks `yes` when the condition holds, else `no`.
  std::string choose(const ASTNode_t* condition, const std::string& yes, const std::string& no) {
    const ASTNodeType_t type = ASTNode_getType(condition);
    if (ASTNode_getNumChildren(condition) == 2 && conditional(type))
      return compare(type, child(condition, 0), child(condition, 1), yes, no);
    return "ifgt(" + truth(condition) + ", 0.5, " + yes + ", " + no + ")";
  }

  // A comparison of several arguments holds when each neighbouring pair does; an argument between
  // two pairs is held, so its text is made and written once.
  std::string relation(const ASTNode_t* node) {
    const unsigned n = ASTNode_getNumChildren(node);
    if (n == 2) return choose(node, "1", "0");
    if (n < 2) return "1";
    const ASTNodeType_t type = ASTNode_getType(node);
    std::string product, a = child(node, 0);
    for (unsigned k = 0; k + 1 < n; ++k) {
      const std::string b = k + 2 < n ? held(text(ASTNode_getChild(node, k + 1))) : child(node, k + 1);
      product += (k ? "*" : "") + compare(type, a, b, "1", "0");
      measured(product);
      a = b;
    }
    return "(" + product + ")";
  }

  // The operands joined by op. libSBML reads a sum or product of many operands as a chain of
  // two-operand ones nested to the left: the chain is walked in a loop and written as one sum, which
  // the language evaluates in the same order, so no recursion grows with the number of operands.
  std::string joined(const ASTNode_t* node, const char* op, const char* empty) {
    const unsigned n = ASTNode_getNumChildren(node);
    if (n == 0) return empty;
    const ASTNodeType_t type = ASTNode_getType(node);
    std::vector<const ASTNode_t*> chain{node};
    for (const ASTNode_t* first = ASTNode_getChild(node, 0);
         first && ASTNode_getType(first) == type && ASTNode_getNumChildren(first) >= 2;
         first = ASTNode_getChild(first, 0))
      chain.push_back(first);
    std::string out;
    for (std::size_t level = chain.size(); level-- > 0;) {
      const ASTNode_t* link = chain[level];
      for (unsigned k = level + 1 == chain.size() ? 0 : 1; k < ASTNode_getNumChildren(link); ++k) {
        out += (out.empty() ? "" : op) + child(link, k);
        measured(out);
      }
    }
    return out;
  }

  std::string one(const char* function, const ASTNode_t* node) {
    if (ASTNode_getNumChildren(node) != 1)
      return unsupported(std::string(function) + " without one argument");
    return std::string(function) + "(" + text(ASTNode_getChild(node, 0)) + ")";
  }

  // The language has no factorial: n! of a whole n up to the largest finite one is the product of
  // the k <= n among 1 ... 170 (a fraction counts as its floor); beyond that the value overflows.
  std::string factorial(const std::string& argument) {
    constexpr int kLargest = 170;
    std::string product;
    for (int k = 2; k <= kLargest; ++k)
      product += (product.empty() ? "" : "*") +
                 ("ifle(" + std::to_string(k) + ", " + argument + ", " + std::to_string(k) + ", 1)");
    return "ifgt(" + argument + ", " + std::to_string(kLargest) + ", 1e308, " + product + ")";
  }

  // The sign of x as 1 or -1 (the language's sign(0) is not a number).
  static std::string sign(const std::string& x) { return "ifge(" + x + ", 0, 1, -1)"; }

  // 1 - exp(-y) for y >= 0, its series where the difference would cancel.
  static std::string oneLessExpOfMinus(const std::string& y) {
    return "ifgt(" + y + ", 0.01, 1-exp(-" + y + "), " + y + "*(1-" + y + "/2*(1-" + y + "/3*(1-" + y +
           "/4*(1-" + y + "/5*(1-" + y + "/6))))))";
  }

  // The hyperbolic functions through exp(-2|x|), which never overflows, and exp(|x|)/2, which
  // overflows only where sinh and cosh do: each holds at every argument where it is finite.
  static std::string hyperbolic(ASTNodeType_t type, const std::string& x) {
    const std::string a = "abs(" + x + ")";
    const std::string s = sign(x);
    const std::string e = "(" + oneLessExpOfMinus("(2*" + a + ")") + ")";  // 1 - exp(-2|x|)
    const std::string half =
        "ifgt(" + a + ", 700, exp(" + a + "-" + ModelNumberText(M_LN2) + "), exp(" + a + ")/2)";
    switch (type) {
      case AST_FUNCTION_SINH:
        return "(" + s + "*" + half + "*" + e + ")";
      case AST_FUNCTION_COSH:
        return "(" + half + "*(2-" + e + "))";
      case AST_FUNCTION_TANH:
        return "(" + s + "*" + e + "/(2-" + e + "))";
      case AST_FUNCTION_COTH:
        return "(" + s + "*(2-" + e + ")/" + e + ")";
      case AST_FUNCTION_SECH:
        return "(2*exp(-" + a + ")/(2-" + e + "))";
      default:  // csch
        return "(" + s + "*2*exp(-" + a + ")/" + e + ")";
    }
  }

  // arcsinh of a >= 0: its series near 0, ln(a + sqrt(a^2 + 1)) between, ln(2a) where a^2 would
  // overflow.
  static std::string arcsinhOfPositive(const std::string& a) {
    return "ifgt(" + a + ", 1e150, ln(" + a + ")+" + ModelNumberText(M_LN2) + ", ifgt(" + a + ", 0.001, ln(" +
           a + "+sqrt(" + a + "*" + a + "+1)), " + a + "*(1-" + a + "*" + a + "/6*(1-9*" + a + "*" + a +
           "/20))))";
  }

  // arctanh x = ln((1 + x) / (1 - x)) / 2, its series near 0 where the quotient is close to 1.
  static std::string arctanh(const std::string& x) {
    return "ifgt(abs(" + x + "), 0.001, ln((1+" + x + ")/(1-" + x + "))/2, " + x + "*(1+" + x + "*" + x +
           "/3*(1+3*" + x + "*" + x + "/5)))";
  }

  std::string text(const ASTNode_t* node) { return measured(build(node)); }

  std::string build(const ASTNode_t* node) {
    if (!node) return unsupported("missing maths");
    const unsigned n = ASTNode_getNumChildren(node);
    switch (ASTNode_getType(node)) {
      case AST_INTEGER:
        return ModelNumberText(static_cast<double>(ASTNode_getInteger(node)));
      case AST_RATIONAL:
        return ModelNumberText(static_cast<double>(ASTNode_getNumerator(node)) /
                               static_cast<double>(ASTNode_getDenominator(node)));
      case AST_REAL:
      case AST_REAL_E:
        return ModelNumberText(ASTNode_getReal(node));
      case AST_CONSTANT_E:
        return ModelNumberText(M_E);
      case AST_CONSTANT_PI:
        return ModelNumberText(M_PI);
      case AST_CONSTANT_TRUE:
        return "1";
      case AST_CONSTANT_FALSE:
        return "0";
      case AST_NAME_AVOGADRO:
        return ModelNumberText(kAvogadro);
      case AST_NAME_TIME:
        return "X[0]";
      case AST_NAME:
        return name(ASTNode_getName(node) ? ASTNode_getName(node) : "");
      case AST_PLUS:
        return joined(node, "+", "0");
      case AST_TIMES:
        return joined(node, "*", "1");
      case AST_MINUS:
        if (n == 1) return "-" + child(node, 0);
        return joined(node, "-", "0");
      case AST_DIVIDE:
        if (n != 2) return unsupported("division without two arguments");
        return child(node, 0) + "/" + child(node, 1);
      case AST_POWER:
      case AST_FUNCTION_POWER:
        if (n != 2) return unsupported("power without two arguments");
        return "pow(" + text(ASTNode_getChild(node, 0)) + ", " + text(ASTNode_getChild(node, 1)) + ")";
      case AST_FUNCTION_ROOT: {
        if (n == 1) return "sqrt(" + text(ASTNode_getChild(node, 0)) + ")";
        if (n != 2) return unsupported("root without its arguments");
        return "pow(" + text(ASTNode_getChild(node, 1)) + ", 1/" + child(node, 0) + ")";
      }
      case AST_FUNCTION_LOG: {
        if (n == 1) return "log10(" + text(ASTNode_getChild(node, 0)) + ")";
        if (n != 2) return unsupported("log without its arguments");
        return "(ln(" + text(ASTNode_getChild(node, 1)) + ")" + "/ln(" + text(ASTNode_getChild(node, 0)) +
               ")" + ")";
      }
      case AST_FUNCTION_LN:
        return one("ln", node);
      case AST_FUNCTION_EXP:
        return one("exp", node);
      case AST_FUNCTION_ABS:
        return one("abs", node);
      case AST_FUNCTION_FLOOR:
        return one("floor", node);
      case AST_FUNCTION_CEILING:
        return one("ceil", node);
      case AST_FUNCTION_SIN:
        return one("sin", node);
      case AST_FUNCTION_COS:
        return one("cos", node);
      case AST_FUNCTION_TAN:
        return one("tan", node);
      case AST_FUNCTION_ARCSIN:
        return one("asin", node);
      case AST_FUNCTION_ARCCOS:
        return one("acos", node);
      case AST_FUNCTION_ARCTAN:
        return one("atan", node);
      case AST_FUNCTION_SEC:
        return "(1/" + one("cos", node) + ")";
      case AST_FUNCTION_CSC:
        return "(1/" + one("sin", node) + ")";
      case AST_FUNCTION_COT:
        return "(1/" + one("tan", node) + ")";
      case AST_FUNCTION_SINH:
      case AST_FUNCTION_COSH:
      case AST_FUNCTION_TANH:
      case AST_FUNCTION_COTH:
      case AST_FUNCTION_SECH:
      case AST_FUNCTION_CSCH:
        if (n != 1) return unsupported("a hyperbolic function without one argument");
        return hyperbolic(ASTNode_getType(node), held(node));
      case AST_FUNCTION_ARCSINH: {
        if (n != 1) return unsupported("arcsinh without one argument");
        const std::string x = held(node);
        return "(" + sign(x) + "*" + arcsinhOfPositive("abs(" + x + ")") + ")";
      }
      // arccosh x = 2 arcsinh(sqrt((x - 1) / 2)): x - 1 is exact near 1, where the logarithm of
      // x + sqrt(x^2 - 1) would lose the digits of a result near 0.
      case AST_FUNCTION_ARCCOSH:
        if (n != 1) return unsupported("arccosh without one argument");
        return "(2*" + arcsinhOfPositive(held("sqrt((" + text(ASTNode_getChild(node, 0)) + "-1)/2)")) + ")";
      case AST_FUNCTION_ARCTANH:
        if (n != 1) return unsupported("arctanh without one argument");
        return arctanh(held(node));
      // The inverses of the reciprocal functions are the plain inverses of 1/x (the principal values
      // of the mathematical tables MathML follows: arccot(x) = arctan(1/x), pi/2 at 0).
      case AST_FUNCTION_ARCSEC:
        if (n != 1) return unsupported("arcsec without one argument");
        return "acos(1/" + child(node, 0) + ")";
      case AST_FUNCTION_ARCCSC:
        if (n != 1) return unsupported("arccsc without one argument");
        return "asin(1/" + child(node, 0) + ")";
      case AST_FUNCTION_ARCCOT: {
        if (n != 1) return unsupported("arccot without one argument");
        // Both branches are computed: the divisor of the one not taken must not be 0 either.
        const std::string x = held(node);
        return "ifeq(" + x + ", 0, " + ModelNumberText(M_PI_2) + ", atan(1/ifeq(" + x + ", 0, 1, " + x +
               ")))";
      }
      // arcsech x = arccosh(1/x) = 2 arcsinh(sqrt((1 - x) / 2x)), exact near 1 as arccosh is.
      case AST_FUNCTION_ARCSECH: {
        if (n != 1) return unsupported("arcsech without one argument");
        const std::string x = held(node);
        return "(2*" + arcsinhOfPositive(held("sqrt((1-" + x + ")/(2*" + x + "))")) + ")";
      }
      case AST_FUNCTION_ARCCSCH: {
        if (n != 1) return unsupported("arccsch without one argument");
        // arcsinh(1/a) for a above 1; below, ln((1 + sqrt(1 + a^2)) / a), whose square stays finite.
        const std::string x = held(node);
        const std::string a = "abs(" + x + ")";
        return "(" + sign(x) + "*ifgt(" + a + ", 1, " + arcsinhOfPositive("(1/" + a + ")") +
               ", ln((1+sqrt(1+" + a + "*" + a + "))/" + a + ")))";
      }
      case AST_FUNCTION_ARCCOTH:
        if (n != 1) return unsupported("arccoth without one argument");
        return arctanh("(1/" + held(node) + ")");
      // The integer part of x/y, cut toward zero (a = q b + r with r of the sign of a).
      case AST_FUNCTION_QUOTIENT: {
        if (n != 2) return unsupported("quotient without two arguments");
        const std::string q = held(child(node, 0) + "/" + child(node, 1));
        return "ifge(" + q + ", 0, floor(" + q + "), -floor(-" + q + "))";
      }
      case AST_FUNCTION_FACTORIAL: {
        const ASTNode_t* argument = n == 1 ? ASTNode_getChild(node, 0) : nullptr;
        if (!argument) return unsupported("factorial without one argument");
        if (ASTNode_isNumber(argument)) {
          std::string unused;
          const double x = std::stod(MathToModelText(
              argument, [](const std::string& id) { return id; }, unused));
          return ModelNumberText(std::tgamma(x + 1));
        }
        const std::string t = text(argument);
        return factorial(hold ? held(t) : t);
      }
      case AST_FUNCTION_MAX:
      case AST_FUNCTION_MIN: {
        if (n == 0) return unsupported("min or max without arguments");
        // Each value is named twice: a held one is written once.
        std::string acc = n == 1 ? child(node, 0) : held(text(ASTNode_getChild(node, 0)));
        const char* pick = ASTNode_getType(node) == AST_FUNCTION_MAX ? "ifgt(" : "iflt(";
        for (unsigned k = 1; k < n; ++k) {
          if (k > 1) acc = held(acc);
          const std::string b = held(text(ASTNode_getChild(node, k)));
          acc = measured(std::string(pick) + acc + ", " + b + ", " + acc + ", " + b + ")");
        }
        return acc;
      }
      case AST_RELATIONAL_EQ:
      case AST_RELATIONAL_NEQ:
      case AST_RELATIONAL_GT:
      case AST_RELATIONAL_GEQ:
      case AST_RELATIONAL_LT:
      case AST_RELATIONAL_LEQ:
        return relation(node);
      case AST_LOGICAL_AND:
        return "(" + joined(node, "*", "1") + ")";
      case AST_LOGICAL_OR:
        return "ifgt(" + joined(node, "+", "0") + ", 0.5, 1, 0)";
      case AST_LOGICAL_NOT:
        if (n != 1) return unsupported("not without one argument");
        return "(1-" + child(node, 0) + ")";
      case AST_LOGICAL_XOR: {
        // Odd parity of the truth values.
        std::string acc = n ? child(node, 0) : std::string("0");
        for (unsigned k = 1; k < n; ++k) acc = measured("ifeq(" + acc + ", " + child(node, k) + ", 0, 1)");
        return acc;
      }
      case AST_FUNCTION_PIECEWISE: {
        std::string acc = n % 2 == 1 ? child(node, n - 1) : std::string("0");
        for (unsigned k = n - n % 2; k >= 2; k -= 2)
          acc = choose(ASTNode_getChild(node, k - 1), child(node, k - 2), acc);
        return acc;
      }
      case AST_FUNCTION_DELAY:
        return unsupported("delay");
      case AST_FUNCTION:
        return unsupported(std::string("call of ") +
                           (ASTNode_getName(node) ? ASTNode_getName(node) : "a function"));
      default: {
        char* s = SBML_formulaToString(node);
        std::string what = s ? s : "maths";
        std::free(s);
        return unsupported(what);
      }
    }
  }
};

// Builds the derivative with the sum, product and chain rules; constant parts give no terms.
struct Differentiator {
  const std::function<ASTNode_t*(const std::string&)>& nameDerivative;
  std::string& missing;

  static ASTNode_t* number(double value) {
    ASTNode_t* node = ASTNode_createWithType(AST_REAL);
    ASTNode_setReal(node, value);
    return node;
  }
  static bool isZero(const ASTNode_t* node) {
    return ASTNode_getType(node) == AST_REAL && ASTNode_getReal(node) == 0;
  }
  static ASTNode_t* copy(const ASTNode_t* node) { return ASTNode_deepCopy(node); }
  // An operation on the given nodes, which it takes over.
  static ASTNode_t* apply(ASTNodeType_t type, std::initializer_list<ASTNode_t*> children) {
    ASTNode_t* node = ASTNode_createWithType(type);
    for (ASTNode_t* c : children) ASTNode_addChild(node, c);
    return node;
  }
  // f' * g, with no term for a zero f'.
  static ASTNode_t* times(ASTNode_t* derivative, ASTNode_t* factor) {
    if (isZero(derivative)) {
      ASTNode_free(factor);
      return derivative;
    }
    return apply(AST_TIMES, {derivative, factor});
  }
  static ASTNode_t* sum(std::vector<ASTNode_t*> terms) {
    std::vector<ASTNode_t*> kept;
    for (ASTNode_t* t : terms)
      if (isZero(t))
        ASTNode_free(t);
      else
        kept.push_back(t);
    if (kept.empty()) return number(0);
    if (kept.size() == 1) return kept.front();
    ASTNode_t* node = ASTNode_createWithType(AST_PLUS);
    for (ASTNode_t* t : kept) ASTNode_addChild(node, t);
    return node;
  }
  ASTNode_t* fail(const ASTNode_t* node, std::vector<ASTNode_t*> made = {}) {
    for (ASTNode_t* m : made)
      if (m) ASTNode_free(m);
    if (missing.empty()) {
      char* s = node ? SBML_formulaToString(node) : nullptr;
      missing = s ? s : "maths";
      std::free(s);
    }
    return nullptr;
  }

  // d/dt of the node's argument k; null on failure.
  ASTNode_t* of(const ASTNode_t* node, unsigned k) { return derive(ASTNode_getChild(node, k)); }

  // Deeper maths (a long sum, read as a chain of two-term sums) has no derivative here: the
  // recursion stays far within the stack.
  static constexpr int kDeepest = 500;
  int depth = 0;
  struct Deeper {
    int& depth;
    explicit Deeper(int& d) : depth(++d) {}
    ~Deeper() { --depth; }
  };

  ASTNode_t* derive(const ASTNode_t* node) {
    const Deeper deeper(depth);
    if (depth > kDeepest) {
      if (missing.empty()) missing = "maths nested deeper than " + std::to_string(kDeepest) + " levels";
      return nullptr;
    }
    if (!node) return fail(node);
    const unsigned n = ASTNode_getNumChildren(node);
    const ASTNodeType_t type = ASTNode_getType(node);
    if (ASTNode_isNumber(node) || ASTNode_isConstant(node) || type == AST_NAME_AVOGADRO) return number(0);
    switch (type) {
      case AST_NAME_TIME:
        return number(1);
      case AST_NAME: {
        ASTNode_t* d = nameDerivative(ASTNode_getName(node) ? ASTNode_getName(node) : "");
        return d ? d : fail(node);
      }
      case AST_PLUS:
      case AST_MINUS: {
        std::vector<ASTNode_t*> terms;
        for (unsigned k = 0; k < n; ++k) {
          ASTNode_t* d = of(node, k);
          if (!d) return fail(node, terms);
          terms.push_back(type == AST_MINUS && (k > 0 || n == 1) && !isZero(d) ? apply(AST_MINUS, {d}) : d);
        }
        return sum(terms);
      }
      case AST_TIMES: {
        // Each factor's derivative times the other factors.
        std::vector<ASTNode_t*> terms;
        for (unsigned k = 0; k < n; ++k) {
          ASTNode_t* d = of(node, k);
          if (!d) return fail(node, terms);
          ASTNode_t* others;
          if (n <= 2) {
            others = n == 2 ? copy(ASTNode_getChild(node, 1 - k)) : number(1);
          } else {
            others = ASTNode_createWithType(AST_TIMES);
            for (unsigned j = 0; j < n; ++j)
              if (j != k) ASTNode_addChild(others, copy(ASTNode_getChild(node, j)));
          }
          terms.push_back(times(d, others));
        }
        return sum(terms);
      }
      case AST_DIVIDE: {
        if (n != 2) return fail(node);
        ASTNode_t* f = of(node, 0);
        ASTNode_t* g = of(node, 1);
        if (!f || !g) return fail(node, {f, g});
        const ASTNode_t* denominator = ASTNode_getChild(node, 1);
        // (f'/g) - f*g'/g^2
        ASTNode_t* first = isZero(f) ? f : apply(AST_DIVIDE, {f, copy(denominator)});
        ASTNode_t* second =
            isZero(g)
                ? g
                : apply(AST_MINUS, {apply(AST_DIVIDE, {apply(AST_TIMES, {copy(ASTNode_getChild(node, 0)), g}),
                                                       apply(AST_POWER, {copy(denominator), number(2)})})});
        return sum({first, second});
      }
      case AST_POWER:
      case AST_FUNCTION_POWER: {
        if (n != 2) return fail(node);
        const ASTNode_t* base = ASTNode_getChild(node, 0);
        const ASTNode_t* exponent = ASTNode_getChild(node, 1);
        ASTNode_t* f = of(node, 0);
        ASTNode_t* g = of(node, 1);
        if (!f || !g) return fail(node, {f, g});
        // f^g * (g' ln f + g f'/f): the first term only where the exponent changes.
        ASTNode_t* varying = times(g, apply(AST_FUNCTION_LN, {copy(base)}));
        ASTNode_t* power =
            times(f, apply(AST_TIMES,
                           {copy(exponent),
                            apply(AST_POWER, {copy(base), apply(AST_MINUS, {copy(exponent), number(1)})})}));
        return sum({power, times(varying, copy(node))});
      }
      case AST_FUNCTION_EXP:
        if (n != 1) return fail(node);
        return chain(node, copy(node));
      case AST_FUNCTION_LN:
        if (n != 1) return fail(node);
        return chain(node, apply(AST_DIVIDE, {number(1), copy(ASTNode_getChild(node, 0))}));
      case AST_FUNCTION_SIN:
        if (n != 1) return fail(node);
        return chain(node, apply(AST_FUNCTION_COS, {copy(ASTNode_getChild(node, 0))}));
      case AST_FUNCTION_COS:
        if (n != 1) return fail(node);
        return chain(node, apply(AST_MINUS, {apply(AST_FUNCTION_SIN, {copy(ASTNode_getChild(node, 0))})}));
      case AST_FUNCTION_TAN:
        if (n != 1) return fail(node);
        return chain(
            node, apply(AST_POWER, {apply(AST_FUNCTION_COS, {copy(ASTNode_getChild(node, 0))}), number(-2)}));
      case AST_FUNCTION_ROOT: {
        // The square root: half over the root; a root of degree d: the power 1/d.
        if (n == 1) return chain(node, apply(AST_DIVIDE, {number(0.5), copy(node)}));
        if (n != 2) return fail(node);
        ASTNode_t* power =
            apply(AST_POWER, {copy(ASTNode_getChild(node, 1)),
                              apply(AST_DIVIDE, {number(1), copy(ASTNode_getChild(node, 0))})});
        ASTNode_t* d = derive(power);
        ASTNode_free(power);
        return d;
      }
      case AST_FUNCTION_PIECEWISE: {
        // The derivative of the piece that holds (the conditions stay as they are).
        ASTNode_t* result = ASTNode_createWithType(AST_FUNCTION_PIECEWISE);
        for (unsigned k = 0; k < n; ++k) {
          const bool value = k % 2 == 0;
          ASTNode_t* d = value ? of(node, k) : copy(ASTNode_getChild(node, k));
          if (!d) return fail(node, {result});
          ASTNode_addChild(result, d);
        }
        return result;
      }
      default:
        return fail(node);
    }
  }

  // outer'(inner) * inner' for a function of one argument; takes over `outer`.
  ASTNode_t* chain(const ASTNode_t* node, ASTNode_t* outer) {
    ASTNode_t* inner = of(node, 0);
    if (!inner) return fail(node, {outer});
    return times(inner, outer);
  }
};

bool isTimePlaceholder(const ASTNode_t* node) {
  return ASTNode_getType(node) == AST_NAME && ASTNode_getName(node) &&
         std::strcmp(ASTNode_getName(node), kTimePlaceholder) == 0;
}

ASTNodeType_t conditionalRelation(const ASTNode_t* node) {
  if (ASTNode_getType(node) != AST_FUNCTION || ASTNode_getNumChildren(node) != 4 || !ASTNode_getName(node))
    return AST_UNKNOWN;
  const std::string name = ASTNode_getName(node);
  if (name == "ifgt") return AST_RELATIONAL_GT;
  if (name == "ifge") return AST_RELATIONAL_GEQ;
  if (name == "iflt") return AST_RELATIONAL_LT;
  if (name == "ifle") return AST_RELATIONAL_LEQ;
  if (name == "ifeq") return AST_RELATIONAL_EQ;
  return AST_UNKNOWN;
}

// The node's stand-in with the language's own forms replaced by SBML's: the time symbol for the
// time's placeholder, a piecewise expression for a conditional (which takes over the conditional's
// children and leaves the emptied node in `spent`); else the node itself.
ASTNode_t* sbmlForm(ASTNode_t* node, std::vector<ASTNode_t*>& spent) {
  if (isTimePlaceholder(node)) {
    ASTNode_t* time = ASTNode_createWithType(AST_NAME_TIME);
    ASTNode_setName(time, "time");
    spent.push_back(node);
    return time;
  }
  const ASTNodeType_t relation = conditionalRelation(node);
  if (relation == AST_UNKNOWN) return node;
  ASTNode_t* arguments[4];
  for (unsigned k = 4; k-- > 0;) {
    arguments[k] = ASTNode_getChild(node, k);
    ASTNode_removeChild(node, k);
  }
  ASTNode_t* test = ASTNode_createWithType(relation);
  ASTNode_addChild(test, arguments[0]);
  ASTNode_addChild(test, arguments[1]);
  ASTNode_t* piecewise = ASTNode_createWithType(AST_FUNCTION_PIECEWISE);
  ASTNode_addChild(piecewise, arguments[2]);
  ASTNode_addChild(piecewise, test);
  ASTNode_addChild(piecewise, arguments[3]);
  spent.push_back(node);
  return piecewise;
}

}  // namespace

std::string ModelNumberText(double value) {
  if (std::isnan(value)) return "0";
  if (std::isinf(value)) return value > 0 ? "1e308" : "(-1e308)";
  const std::string s = ShortestNumberText(value);
  return value < 0 ? "(" + s + ")" : s;
}

std::string MathToModelText(const ASTNode_t* math, const std::function<std::string(const std::string&)>& name,
                            std::string& leftOut, const std::function<std::string(const std::string&)>& hold,
                            std::size_t limit) {
  Translator translator{name, leftOut, hold ? &hold : nullptr, limit};
  std::string text = translator.text(math);
  if (const std::size_t entries = ParserEntries(text); entries > kMaxParserEntries)
    throw SbmlMathTooDeep{entries, kMaxParserEntries};
  return text;
}

std::size_t ParserEntries(const std::string& text) {
  // Per open parenthesis, the entries it takes so far.
  std::vector<std::size_t> open;
  std::size_t entries = 0, most = 0;
  for (const char c : text) {
    if (c == '(') {
      open.push_back(2);
      entries += 2;
      most = std::max(most, entries);
    } else if (c == ',' && !open.empty()) {
      open.back() += 2;
      entries += 2;
      most = std::max(most, entries);
    } else if (c == ')' && !open.empty()) {
      entries -= open.back();
      open.pop_back();
    }
  }
  return most;
}

ASTNode_t* MathDerivative(const ASTNode_t* math,
                          const std::function<ASTNode_t*(const std::string&)>& nameDerivative,
                          std::string& missing) {
  Differentiator d{nameDerivative, missing};
  return d.derive(math);
}

void CollectMathNames(const ASTNode_t* math, std::set<std::string>& names) {
  AnyMathNode(math, [&names](const ASTNode_t* node) {
    if (ASTNode_getType(node) == AST_NAME && ASTNode_getName(node)) names.insert(ASTNode_getName(node));
    return false;
  });
}

bool AnyMathNode(const ASTNode_t* math, const std::function<bool(const ASTNode_t*)>& visit) {
  std::vector<const ASTNode_t*> pending{math};
  while (!pending.empty()) {
    const ASTNode_t* node = pending.back();
    pending.pop_back();
    if (!node) continue;
    if (visit(node)) return true;
    for (unsigned k = ASTNode_getNumChildren(node); k-- > 0;) pending.push_back(ASTNode_getChild(node, k));
  }
  return false;
}

ASTNode_t* ReplaceMathNodes(ASTNode_t* math, const std::function<ASTNode_t*(ASTNode_t*)>& replace,
                            const std::function<bool()>& stop) {
  // The path from the top to the node in hand, with the index of each one's next child.
  struct Step {
    ASTNode_t* node;
    unsigned next;
  };
  std::vector<Step> path{{math, 0}};
  std::size_t walked = 0;
  for (;;) {
    Step& step = path.back();
    if (step.next < ASTNode_getNumChildren(step.node)) {
      ASTNode_t* child = ASTNode_getChild(step.node, step.next++);
      path.push_back({child, 0});
      continue;
    }
    if (stop && ++walked % kNodesBetweenStopLooks == 0 && stop()) {
      ASTNode_free(math);
      return nullptr;
    }
    ASTNode_t* node = step.node;
    ASTNode_t* standIn = replace(node);
    path.pop_back();
    if (path.empty()) return standIn;
    if (standIn != node) ASTNode_replaceChild(path.back().node, path.back().next - 1, standIn);
  }
}

ASTNode_t* ModelTextToMath(const std::string& formula, const std::function<bool()>& stop) {
  std::string prepared;
  for (std::size_t p = 0; p < formula.size();) {
    if (formula.compare(p, 4, "X[0]") == 0 &&
        (p == 0 || !(std::isalnum(static_cast<unsigned char>(formula[p - 1])) || formula[p - 1] == '_'))) {
      prepared += kTimePlaceholder;
      p += 4;
    } else if (formula[p] == '[') {
      prepared += "_flow_";
      ++p;
    } else if (formula[p] == ']') {
      prepared += "_";
      ++p;
    } else {
      prepared += formula[p++];
    }
  }
  ASTNode_t* math = SBML_parseFormula(prepared.c_str());
  if (!math) return nullptr;
  std::vector<ASTNode_t*> spent;
  math = ReplaceMathNodes(
      math, [&spent](ASTNode_t* node) { return sbmlForm(node, spent); }, stop);
  for (ASTNode_t* node : spent) ASTNode_free(node);
  return math;
}
