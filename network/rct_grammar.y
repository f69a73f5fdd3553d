/* The reaction-text grammar: a file is any sequence of items, so the order inside a reaction is
   free. Bison generates an LALR(1) parser with yacc's error recovery; a syntax error drops tokens
   up to the next ";" without closing the reaction. */

%define api.prefix {rct}

%{
#include "network/rct_import.h"

#define YYINITDEPTH 200
#define YYMAXDEPTH 10000

int rctlex();
void rcterror(const char* message);
%}

%union {
  double number;
  const char* name;
}

%token <number> NUM_T 257
%token <name> NAME_T 258

%%

file:
    %empty
  | file item
  | file errorline
  ;

errorline:
    error ';'
  ;

item:
    ';'                { if (!NextRCTReaction()) YYABORT; }
  | '+'
  | NUM_T '*' NAME_T   { if (!AddRCTCoefficient($1, $3)) YYABORT; }
  | NAME_T '*' NUM_T   { if (!AddRCTCoefficient($3, $1)) YYABORT; }
  | NAME_T             { if (!AddRCTCoefficient(1.0, $1)) YYABORT; }
  | '='                { SetRCTProductSide(); }
  | NAME_T ':'         { if (!SetRCTReactionName($1)) YYABORT; }
  ;

%%

int rctlex() { return NextRCTToken(&rctlval.number, &rctlval.name); }

void rcterror(const char* message) {
  const std::string_view text(message);
  RCTError(text == "memory exhausted" ? "parser stack overflow" : "parse error");
}

int RCTParse() { return rctparse(); }
