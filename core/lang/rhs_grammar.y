/* The right-hand-side analyser's flat grammar: a statement is any sequence of operands and
   operators; any other token is a syntax error recovered at the next ";". */

%define api.prefix {rhs}

%code requires {
#include <string_view>
class RhsParser;
}

%{
#include "core/lang/rhs_parser.h"

namespace rhs_grammar {
RhsParser* active = nullptr;
}
using rhs_grammar::active;

int rhslex();
void rhserror(const char*) { active->AddSyntaxError(); }
%}

%union {
  double number;
  struct { const char* text; int size; } name;
}

%token <number> NUM_T
%token <name> VAR_T
%token OTHER_T

%%

input:
    %empty
  | input errorline
  | input commands
  ;

errorline:
    error ';'
  ;

commands:
    ';'     { active->AddSemicolon(); }
  | '='     { active->AddAssign(); }
  | '+'     { active->AddCharacter('+'); }
  | '-'     { active->AddCharacter('-'); }
  | '/'     { active->AddCharacter('/'); }
  | '*'     { active->AddCharacter('*'); }
  | '('     { active->AddCharacter('('); }
  | ')'     { active->AddCharacter(')'); }
  | ','     { active->AddCharacter(','); }
  | '^'     { active->AddCharacter('^'); }
  | '>'     { active->AddCharacter('>'); }
  | '<'     { active->AddCharacter('<'); }
  | NUM_T   { active->AddNumber($1); }
  | VAR_T   { active->AddName(std::string_view($1.text, static_cast<std::size_t>($1.size))); }
  ;

%%

int rhslex() { return active->NextToken(); }

namespace rhs_grammar {
int Parse(RhsParser* parser) {
  active = parser;
  const int result = rhsparse();
  active = nullptr;
  return result;
}
}  // namespace rhs_grammar
