/*
 * Compiles a pattern into a tree of nodes and searches text with that tree by backtracking. The
 * Compiler reads the pattern once, left to right, and builds literal runs, single characters,
 * classes, "." items, groups and back-references. At the same time it adds up the byte size of the
 * equivalent byte program, which drives the length limit and ProgramLength. The Matcher works in
 * continuation-passing style: each item calls a continuation with the position it reached, and
 * tries its next choice when that continuation fails. Captures are set and restored along the way,
 * and Search copies them out only after a match.
 */
#include "elements/csregex.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <utility>

namespace {

const char* const kErrorTexts[] = {
    "OK.",
    "Back references (round brackets) exceed maximum of 9.",
    "Missing end round bracket.",
    "Overlapping/redundant character specs.",
    "Escape character cannot appear at end of string by itself.",
    "Missing end square bracket.",
    "Invalid hex characters in escape sequence.",
    "Invalid repeat format.",
    "Invalid repeat range.",
    "Unbalanced round brackets.",
    "Invalid range.",
    "Invalid backreference.",
    "Regular expression is too long.",
};

// Program size limits: a program longer than this stops compilation; counted bounds above
// kMaxBound are refused and "at least n" repeats at most kOpenBound times.
constexpr int kMaxProgram = 65278;
constexpr int kMaxBound = 65277;
constexpr int kOpenBound = 65278;
// A max of kUnlimited marks an open repeat ("*", "+", "{0,}", "{1,}"); ParseCounted gives "{n,}"
// with n of 2 or more the max kOpenBound instead.
constexpr int kUnlimited = INT_MAX;
// Nesting limit of the matcher (group repetitions recurse); beyond it the search fails instead of
// exhausting the stack.
constexpr int kMaxDepth = 2500;

// Byte sizes of the program items, so that the length limit applies as the byte program would.
constexpr int kGroupStartBytes = 3;
constexpr int kAlternativeBytes = 3;
constexpr int kGroupEndBytes = 1;
constexpr int kRunHeaderBytes = 3;
constexpr int kRepeatedCharBytes = 2;
constexpr int kRepeatBytes = 3;
constexpr int kCountedRepeatBytes = 7;

// Value of one hex digit, 0..15, or -1 for any other character; for example 'B' gives 11.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Byte value of a control-character escape letter; -1 for any other letter, which EscapedChar then
// takes as the character itself.
int ControlEscape(char c) {
  switch (c) {
    case 'a':
      return 7;
    case 'b':
      return 8;
    case 'f':
      return 12;
    case 'n':
      return 10;
    case 'r':
      return 13;
    case 't':
      return 9;
    case 'v':
      return 11;
    default:
      return -1;
  }
}

}  // namespace

// One item of the compiled tree. min and max give the repetition, and 1..1 means the item is
// matched once; lazy selects the fewest-first order.
struct CSRegEx::Node {
  enum Kind { Run, Char, Any, Class, Group, BackRef };
  using Sequence = std::vector<std::unique_ptr<Node>>;

  Kind kind = Run;
  std::string text;                                             // Run, Char
  std::vector<std::pair<unsigned char, unsigned char>> ranges;  // Class
  bool negate = false;                                          // Class
  int group = -1;                      // Group: 0..9 capturing, -1 not capturing; BackRef
  std::vector<Sequence> alternatives;  // Group
  int min = 1;
  int max = 1;
  bool lazy = false;

  // Single-width items take exactly one byte per repetition, so Item counts them in a loop instead
  // of recursing per iteration.
  bool SingleWidth() const { return kind == Char || kind == Any || kind == Class; }
  // For a class, "in != negate" flips membership: for [^a-c] and 'b', in is true and negate is
  // true, so the result is false. Only Char, Any and Class use this; Char compares its single byte
  // text[0].
  bool MatchesByte(unsigned char c) const {
    if (kind == Any) return true;
    if (kind == Char) return static_cast<unsigned char>(text[0]) == c;
    bool in = false;
    for (const auto& r : ranges) {
      if (c >= r.first && c <= r.second) {
        in = true;
        break;
      }
    }
    return in != negate;
  }
};

// Recursive-descent parser over p[0..len) with cursor i. Every parse step returns false right
// after the first Fail, so errorCode and errorPosition keep the first error found.
struct CSRegEx::Compiler {
  const char* p;
  int len;
  int i = 0;
  int length = 0;  // program bytes so far
  int groupCount = 0;
  int errorCode = 0;
  int errorPosition = -1;
  bool endAnchor = false;
  bool runOpen = false;  // the last item is a run that further ordinary characters extend

  // Returns false so callers can write "return Fail(...)".
  bool Fail(int code, int position) {
    errorCode = code;
    errorPosition = position;
    return false;
  }

  // Reads one escaped character after a backslash at i (outside a class); -1 with an error set on
  // failure. Back-references are handled by the caller.
  int EscapedChar(bool inClass) {
    // Errors are reported at the backslash. A backslash at the very end gives code 5 inside a
    // class and code 9 outside. "\0" gives code 11. A hex escape needs two more characters ("\x4"
    // at the end gives code 4) and both must be hex digits ("\x4g" gives code 6). "\x41" yields 65
    // and advances i by 4.
    const int at = i;
    if (i + 1 >= len) {
      Fail(inClass ? 5 : 9, at);
      return -1;
    }
    const char d = p[i + 1];
    if (d == '0') {
      Fail(11, at);
      return -1;
    }
    if (d == 'x' || d == 'X') {
      if (len - (i + 2) < 2) {
        Fail(4, at);
        return -1;
      }
      const int hi = HexValue(p[i + 2]);
      const int lo = HexValue(p[i + 3]);
      if (hi < 0 || lo < 0) {
        Fail(6, at);
        return -1;
      }
      i += 4;
      return hi * 16 + lo;
    }
    // Any other escaped character is a control letter's value or the character itself: "\n" gives
    // 10 and "\." gives '.'.
    i += 2;
    const int control = ControlEscape(d);
    if (control >= 0) return control;
    return static_cast<unsigned char>(d);
  }

  // i is at '{'. The forms accepted are {n}, {n,} and {n,m}. number() caps its value at 10000000
  // so that long digit strings cannot overflow, and the range check below then rejects such
  // values.
  bool ParseCounted(Node& node) {
    const int brace = i;
    ++i;
    auto number = [&](int& out) {
      long long v = 0;
      while (i < len && p[i] >= '0' && p[i] <= '9') {
        v = std::min<long long>(v * 10 + (p[i] - '0'), 10000000);
        ++i;
      }
      out = static_cast<int>(v);
    };
    if (i >= len || p[i] < '0' || p[i] > '9') return Fail(7, i);
    int lo = 0;
    int hi = 0;
    number(lo);
    if (i >= len) return Fail(7, i);
    if (p[i] == '}') {
      hi = lo;
    } else if (p[i] == ',') {
      ++i;
      if (i >= len) return Fail(7, i);
      if (p[i] == '}') {
        hi = kUnlimited;
      } else if (p[i] >= '0' && p[i] <= '9') {
        number(hi);
        if (i >= len || p[i] != '}') return Fail(7, i);
      } else {
        return Fail(7, i);
      }
    } else {
      return Fail(7, i);
    }
    ++i;  // '}'
    // Code 8 is reported at the brace. This rejects "{0}", "{0,0}", "{3,2}" and any bound above
    // kMaxBound, such as "{70000}".
    if (hi == 0 || hi < lo || lo > kMaxBound || (hi != kUnlimited && hi > kMaxBound)) return Fail(8, brace);
    // {0,1} costs the same as "?", and {0,} and {1,} cost the same as "*" and "+", at 3 bytes
    // each. Any other count costs 7 bytes; for example {2,} becomes min 2 and max kOpenBound.
    if (lo == 0 && hi == 1) {
      node.min = 0, node.max = 1;
      length += kRepeatBytes;
    } else if (lo <= 1 && hi == kUnlimited) {
      node.min = lo, node.max = kUnlimited;
      length += kRepeatBytes;
    } else {
      node.min = lo;
      node.max = hi == kUnlimited ? kOpenBound : hi;
      length += kCountedRepeatBytes;
    }
    return true;
  }

  // Reads an optional quantifier after an item. Without one, min and max stay at 1 and the call
  // succeeds. AddOrdinary calls this only when *, + or ? follows, so an ordinary character never
  // takes a counted repeat: in "a{2}" all four characters become one literal run.
  bool ParseRepeat(Node& node, bool allowCounted) {
    if (i >= len) return true;
    const char c = p[i];
    if (c == '*' || c == '+' || c == '?') {
      node.min = c == '+' ? 1 : 0;
      node.max = c == '?' ? 1 : kUnlimited;
      length += kRepeatBytes;
      ++i;
    } else if (c == '{' && allowCounted) {
      if (!ParseCounted(node)) return false;
    } else {
      return true;
    }
    if (i < len && p[i] == '?') {
      node.lazy = true;
      ++i;
    }
    return true;
  }

  // A character followed by *, + or ? becomes its own Char node, so the repeat applies to it
  // alone. Otherwise the character extends the open run. For example, "abc*" gives the run "ab" (3
  // + 2 bytes) and then Char 'c' with min 0 (2 + 3 bytes).
  bool AddOrdinary(Node::Sequence& seq, unsigned char ch) {
    const bool repeated = i < len && (p[i] == '*' || p[i] == '+' || p[i] == '?');
    if (repeated) {
      auto node = std::make_unique<Node>();
      node->kind = Node::Char;
      node->text.assign(1, static_cast<char>(ch));
      length += kRepeatedCharBytes;
      if (!ParseRepeat(*node, false)) return false;
      seq.push_back(std::move(node));
      runOpen = false;
      return true;
    }
    // runOpen is false after any other item, so "a.b" gives two runs with the "." between them.
    if (runOpen && !seq.empty() && seq.back()->kind == Node::Run) {
      seq.back()->text.push_back(static_cast<char>(ch));
      length += 1;
      return true;
    }
    auto node = std::make_unique<Node>();
    node->kind = Node::Run;
    node->text.assign(1, static_cast<char>(ch));
    length += kRunHeaderBytes + 1;
    seq.push_back(std::move(node));
    runOpen = true;
    return true;
  }

  // Any overlap with a range already in the class fails with code 3, so both "[a-ca]" and "[aa]"
  // are refused. After the new range is added, touching ranges are merged; the loop repeats
  // because one merge can make another possible. For example, with a-c and e-f already present,
  // adding 'd' ends as the single range a-f.
  bool AddClassInterval(Node& node, unsigned char lo, unsigned char hi, int at) {
    for (const auto& r : node.ranges) {
      if (lo <= r.second && hi >= r.first) return Fail(3, at);
    }
    node.ranges.emplace_back(lo, hi);
    // Characters that touch merge into one range.
    bool merged = true;
    while (merged) {
      merged = false;
      for (size_t a = 0; a < node.ranges.size() && !merged; ++a) {
        for (size_t b = 0; b < node.ranges.size(); ++b) {
          if (a != b && node.ranges[a].second + 1 == node.ranges[b].first) {
            node.ranges[a].second = node.ranges[b].second;
            node.ranges.erase(node.ranges.begin() + static_cast<long>(b));
            merged = true;
            break;
          }
        }
      }
    }
    return true;
  }

  // Inside a class an escaped digit stands for that digit, not a back-reference, so "[\1]" matches
  // '1'. The result is -1 when the escape is invalid.
  int ClassChar() {
    if (p[i] != '\\') return static_cast<unsigned char>(p[i++]);
    if (i + 1 < len && p[i + 1] >= '1' && p[i + 1] <= '9') {
      const int digit = static_cast<unsigned char>(p[i + 1]);
      i += 2;
      return digit;
    }
    return EscapedChar(true);
  }

  // i is at '['. A ']' directly after "[" or "[^" is taken as a member, not as the end of the
  // class.
  bool ParseClass(Node::Sequence& seq) {
    auto node = std::make_unique<Node>();
    node->kind = Node::Class;
    ++i;
    if (i < len && p[i] == '^') {
      node->negate = true;
      ++i;
    }
    bool first = true;
    for (;;) {
      if (i >= len) return Fail(5, i);
      if (!first && p[i] == ']') {
        ++i;
        break;
      }
      first = false;
      const int at = i;
      const int lo = ClassChar();
      if (lo < 0) return false;
      // A '-' directly before ']' is a member, so "[a-]" holds 'a' and '-'.
      if (i + 1 < len && p[i] == '-' && p[i + 1] != ']') {
        ++i;
        const int hi = ClassChar();
        if (hi < 0) return false;
        // "[c-a]" and "[a-a]" both fail with code 10 at the start of the range.
        if (lo >= hi) return Fail(10, at);
        if (!AddClassInterval(*node, static_cast<unsigned char>(lo), static_cast<unsigned char>(hi), at))
          return false;
      } else {
        if (!AddClassInterval(*node, static_cast<unsigned char>(lo), static_cast<unsigned char>(lo), at))
          return false;
      }
    }
    // The size is counted after merging: 5 bytes, plus 1 per single character and 2 per range. For
    // example, "[a-cx]" holds a-c and x, which costs 5 + 2 + 1 = 8.
    int singles = 0;
    int ranges = 0;
    for (const auto& r : node->ranges) (r.first == r.second ? singles : ranges)++;
    length += 5 + singles + 2 * ranges;
    runOpen = false;
    if (!ParseRepeat(*node, true)) return false;
    seq.push_back(std::move(node));
    return true;
  }

  // '$' is an anchor only as the last pattern character; anywhere else it falls through to the
  // ordinary character case.
  bool ParseItem(Node::Sequence& seq) {
    const char c = p[i];
    if (c == '$' && i == len - 1) {
      endAnchor = true;
      ++i;
      return true;
    }
    if (c == '.') {
      auto node = std::make_unique<Node>();
      node->kind = Node::Any;
      length += 1;
      ++i;
      runOpen = false;
      if (!ParseRepeat(*node, true)) return false;
      seq.push_back(std::move(node));
      return true;
    }
    if (c == '[') return ParseClass(seq);
    if (c == '(') {
      const int open = i;
      auto node = std::make_unique<Node>();
      node->kind = Node::Group;
      // "(?:" opens a non-capturing group, which takes no number. Capturing groups are numbered
      // 1..9 in the order of their '(' characters, and a tenth fails with code 1.
      if (i + 2 < len && p[i + 1] == '?' && p[i + 2] == ':') {
        node->group = -1;
        i += 3;
      } else {
        if (groupCount >= kMaxGroups) return Fail(1, i);
        node->group = ++groupCount;
        i += 1;
      }
      length += kGroupStartBytes;
      runOpen = false;
      if (!ParseAlternatives(*node, open, false)) return false;
      runOpen = false;
      if (!ParseRepeat(*node, true)) return false;
      seq.push_back(std::move(node));
      return true;
    }
    if (c == '\\') {
      if (i + 1 >= len) return Fail(9, i);
      const char d = p[i + 1];
      // Back-reference digits are not checked against the groups compiled so far.
      if (d >= '1' && d <= '9') {
        auto node = std::make_unique<Node>();
        node->kind = Node::BackRef;
        node->group = d - '0';
        length += 1;
        i += 2;
        runOpen = false;
        if (!ParseRepeat(*node, true)) return false;
        seq.push_back(std::move(node));
        return true;
      }
      const int ch = EscapedChar(false);
      if (ch < 0) return false;
      return AddOrdinary(seq, static_cast<unsigned char>(ch));
    }
    // Repetition characters that follow no item, and everything else, stand for themselves.
    ++i;
    return AddOrdinary(seq, static_cast<unsigned char>(c));
  }

  // Splits a group's contents into alternatives at each '|'. In a nested group, ')' ends the group
  // and the end of the pattern fails with code 2 at the '('. At the top level, ')' fails with code
  // 9 and the end of the pattern ends parsing. The length is checked before each item, so
  // compiling stops at the first item after the program exceeds kMaxProgram.
  bool ParseAlternatives(Node& group, int openPosition, bool top) {
    group.alternatives.emplace_back();
    for (;;) {
      if (i >= len) {
        if (!top) return Fail(2, openPosition);
        return true;
      }
      const char c = p[i];
      if (c == ')') {
        if (top) return Fail(9, i);
        ++i;
        length += kGroupEndBytes;
        return true;
      }
      if (c == '|') {
        ++i;
        length += kAlternativeBytes;
        runOpen = false;
        group.alternatives.emplace_back();
        continue;
      }
      if (length > kMaxProgram) return Fail(12, i);
      if (!ParseItem(group.alternatives.back())) return false;
    }
  }
};

// Each method returns true only when the rest of the pattern, run through cont, also matched. A
// false return makes the caller try its next choice. caps and set hold the captures of the current
// path only.
struct CSRegEx::Matcher {
  using Cont = std::function<bool(int)>;

  const unsigned char* text;
  int n;
  int caps[2 * (kMaxGroups + 1)] = {};
  bool set[kMaxGroups + 1] = {};
  int depth = 0;

  // Counts nesting in Item and Repeat, and undoes the count on every return, including a failing
  // one.
  struct DepthGuard {
    int& d;
    explicit DepthGuard(int& depth) : d(depth) { ++d; }
    ~DepthGuard() { --d; }
  };

  // Matches seq[k..] and then cont: each item's continuation matches the next item of the
  // sequence.
  bool Sequence(const Node::Sequence& seq, size_t k, int pos, const Cont& cont) {
    if (k == seq.size()) return cont(pos);
    return Item(*seq[k], pos, [&](int p) { return Sequence(seq, k + 1, p, cont); });
  }

  bool Once(const Node& node, int pos, const Cont& cont) {
    switch (node.kind) {
      case Node::Run: {
        const int l = static_cast<int>(node.text.size());
        if (pos + l > n || std::memcmp(text + pos, node.text.data(), static_cast<size_t>(l)) != 0)
          return false;
        return cont(pos + l);
      }
      case Node::Char:
      case Node::Any:
      case Node::Class:
        return pos < n && node.MatchesByte(text[pos]) && cont(pos + 1);
      case Node::BackRef: {
        // A group that has not captured on this path matches nothing.
        if (!set[node.group]) return false;
        const int start = caps[2 * node.group];
        const int l = caps[2 * node.group + 1] - start;
        if (pos + l > n || std::memcmp(text + pos, text + start, static_cast<size_t>(l)) != 0) return false;
        return cont(pos + l);
      }
      // Alternatives are tried in order, and the first one whose continuation succeeds wins, even
      // if a later one would match more. A capture is set before cont runs, so back-references
      // later in the pattern see it, and it is restored if cont fails, so a failed path leaves no
      // capture behind.
      case Node::Group:
        for (const auto& alternative : node.alternatives) {
          const bool ok = Sequence(alternative, 0, pos, [&](int end) {
            if (node.group < 0) return cont(end);
            const int g = node.group;
            const int oldStart = caps[2 * g], oldEnd = caps[2 * g + 1];
            const bool oldSet = set[g];
            // pos is the start of this iteration, so a repeated group keeps the span of its last
            // iteration: "(ab)+" on "abab" leaves group 1 at 2..4.
            caps[2 * g] = pos, caps[2 * g + 1] = end, set[g] = true;
            if (cont(end)) return true;
            caps[2 * g] = oldStart, caps[2 * g + 1] = oldEnd, set[g] = oldSet;
            return false;
          });
          if (ok) return true;
        }
        return false;
    }
    return false;
  }

  // A repeated group or back-reference: an iteration that matches nothing once the minimum is
  // reached ends the repetition.
  bool Repeat(const Node& node, int count, int pos, const Cont& cont) {
    DepthGuard guard(depth);
    if (depth > kMaxDepth) return false;
    auto more = [&]() {
      if (count >= node.max) return false;
      return Once(node, pos, [&](int next) {
        if (next == pos && count >= node.min) return false;
        return Repeat(node, count + 1, next, cont);
      });
    };
    if (node.lazy) return (count >= node.min && cont(pos)) || more();
    return more() || (count >= node.min && cont(pos));
  }

  // A repeated single-width item first counts how many bytes in a row it matches, up to max, and
  // then offers each allowed length to cont. A greedy item tries the longest first and a lazy one
  // the shortest first. For example, "a{2,4}" on "aaaaa" gives taken = 4 and tries 4, 3, 2.
  bool Item(const Node& node, int pos, const Cont& cont) {
    DepthGuard guard(depth);
    if (depth > kMaxDepth) return false;
    if (node.min == 1 && node.max == 1) return Once(node, pos, cont);
    if (!node.SingleWidth()) return Repeat(node, 0, pos, cont);
    int taken = 0;
    while (taken < node.max && pos + taken < n && node.MatchesByte(text[pos + taken])) ++taken;
    if (taken < node.min) return false;
    if (node.lazy) {
      for (int j = node.min; j <= taken; ++j)
        if (cont(pos + j)) return true;
    } else {
      for (int j = taken; j >= node.min; --j)
        if (cont(pos + j)) return true;
    }
    return false;
  }
};

CSRegEx::CSRegEx() = default;
CSRegEx::~CSRegEx() = default;

const char* CSRegEx::ErrorText() const {
  // Codes outside 0..12 read as "OK.".
  return (errorCode_ >= 0 && errorCode_ <= 12) ? kErrorTexts[errorCode_] : kErrorTexts[0];
}

// Any group number outside 0..kMaxGroups reads as 0.
int CSRegEx::GroupStart(int n) const {
  return (n >= 0 && n <= kMaxGroups) ? groups_[2 * n] : 0;
}
int CSRegEx::GroupEnd(int n) const {
  return (n >= 0 && n <= kMaxGroups) ? groups_[2 * n + 1] : 0;
}

// Every field is reset first, so after a failed compile compiled_ is false and Search returns
// false. A leading '^' is the start anchor and costs 1 byte. The root node is group 0.
bool CSRegEx::Compile(const char* pattern) {
  compiled_ = false;
  root_.reset();
  errorCode_ = 0;
  errorPosition_ = -1;
  startAnchor_ = endAnchor_ = false;
  groupCount_ = 0;
  if (pattern == nullptr) pattern = "";
  Compiler c{pattern, static_cast<int>(std::strlen(pattern))};
  if (c.len > 0 && pattern[0] == '^') {
    startAnchor_ = true;
    c.i = 1;
    c.length += 1;
  }
  auto root = std::make_unique<Node>();
  root->kind = Node::Group;
  root->group = 0;
  c.length += kGroupStartBytes;
  const bool ok = c.ParseAlternatives(*root, 0, true);
  // This is set even on failure. For "abc": the root adds 3, the run adds 3 + 3, the group end
  // adds 1, and one more byte gives 11.
  programLength_ = c.length + kGroupEndBytes + (c.endAnchor ? 1 : 0) + 1;
  if (!ok) {
    errorCode_ = c.errorCode;
    errorPosition_ = c.errorPosition;
    return false;
  }
  endAnchor_ = c.endAnchor;
  groupCount_ = c.groupCount;
  root_ = std::move(root);
  compiled_ = true;
  return true;
}

// Tries start positions from 0 upward, and only 0 when the pattern starts with '^'. Starts must be
// below n, so empty text never matches, even for a pattern that matches nothing. Each start gets a
// fresh Matcher, so no captures carry over between starts. The first end the backtracking reaches
// is accepted; with '$', only an end equal to n is accepted.
bool CSRegEx::Search(const char* text) {
  if (!compiled_ || text == nullptr) return false;
  const int n = static_cast<int>(std::strlen(text));
  const int lastStart = startAnchor_ ? 0 : n - 1;
  for (int start = 0; start <= lastStart && start < n; ++start) {
    Matcher m{reinterpret_cast<const unsigned char*>(text), n};
    int end = -1;
    const bool found = m.Once(*root_, start, [&](int e) {
      if (endAnchor_ && e != n) return false;
      end = e;
      return true;
    });
    if (!found) continue;
    matchStart_ = start;
    matchEnd_ = end;
    // Groups that took no part in the match report 0 and 0.
    for (int g = 1; g <= kMaxGroups; ++g) {
      groups_[2 * g] = m.set[g] ? m.caps[2 * g] : 0;
      groups_[2 * g + 1] = m.set[g] ? m.caps[2 * g + 1] : 0;
    }
    groups_[0] = start;
    groups_[1] = end;
    return true;
  }
  return false;
}
