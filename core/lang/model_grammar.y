/* The model language's grammar. Bison generates an LALR(1) parser with yacc's error recovery, so
   the error lines come out at the tokens where such a parser detects them. The actions emit stack
   machine code through the compiler in model_compiler.h. */

%define api.prefix {mdl}
/* The message names what was found and every token expected there; the report keeps its own first
   part. */
%define parse.error custom

%code requires {
#include "core/lang/model_symbols.h"
}

%{
#include <string>
#include <vector>

#include "core/lang/model_compiler.h"
#include "core/lang/model_language.h"

#define YYINITDEPTH 200
#define YYMAXDEPTH kParserStackDepth

using namespace model_token;
using model_compiler::EmitJump;
using model_compiler::EmitLine;
using model_compiler::EmitNumber;
using model_compiler::EmitSymbol;
using model_compiler::NextRow;
using model_compiler::Patch;
using model_compiler::Reserve;

int mdllex();
void mdlerror(const char* message);
%}

%union {
  double number;
  ModelSymbol* symbol;
  int row;
}

%token <number> NUM_T "number"
%token <symbol> VAR_T "name"
%token <symbol> FNCT_T "function"
%token LE_T "<=" GE_T ">=" EQ_T "==" NE_T "!=" IF_T "if" ELSE_T "else" WHILE_T "while" DO_T "do"
/* Tokens the scanner knows but the grammar does not use: each is a syntax error. */
%token OTHER_T "unknown token"

%left '-' '+'
%left '*' '/'
%precedence NEG_T
%right '^'

%type <row> if_false if_skip while_start while_exit do_start

%%

input:
    %empty
  | input stmt
  | input errorline
  ;

errorline:
    error ';'
  ;

stmt:
    IF_T cond if_false '{' input '}' if_skip ELSE_T { Patch($3, JMP_FALSE, NextRow()); } '{' input '}'
      { Patch($7, GOTO, NextRow()); }
  | WHILE_T while_start cond while_exit '{' input '}'
      { EmitJump(GOTO, $2); Patch($4, JMP_FALSE, NextRow()); }
  | DO_T do_start '{' input '}' WHILE_T cond ';'
      { EmitJump(JMP_TRUE, $2); }
  | VAR_T '=' expr ';'   { EmitSymbol(STORE, $1); }
  | ';'
  | cond ';'             { model_compiler::MarkStatementComparison(); }
  ;

if_false:    %empty { $$ = Reserve(); } ;
if_skip:     %empty { $$ = Reserve(); } ;
while_start: %empty { $$ = NextRow(); } ;
while_exit:  %empty { $$ = Reserve(); } ;
do_start:    %empty { $$ = NextRow(); } ;

expr:
    NUM_T                                      { EmitNumber($1); }
  | VAR_T                                      { EmitSymbol(VAR, $1); }
  | FNCT_T '(' expr ')'                        { EmitSymbol(FNCT, $1); }
  | FNCT_T '(' expr ',' expr ')'               { EmitLine(PWR); }
  | FNCT_T '(' expr ',' expr ',' expr ',' expr ')' { EmitSymbol(FNCT4, $1); }
  | expr '+' expr                              { EmitLine(ADD); }
  | expr '-' expr                              { EmitLine(SUB); }
  | expr '*' expr                              { EmitLine(MULT); }
  | expr '/' expr                              { EmitLine(DIV); }
  | expr '^' expr                              { EmitLine(PWR); }
  | '-' expr %prec NEG_T                       { EmitLine(NEG); }
  | '(' expr ')'
  ;

cond:
    expr EQ_T expr   { EmitLine(EQ_OP); }
  | expr LE_T expr   { EmitLine(LE_OP); }
  | expr GE_T expr   { EmitLine(GE_OP); }
  | expr NE_T expr   { EmitLine(NE_OP); }
  | expr '<' expr    { EmitLine(LT); }
  | expr '>' expr    { EmitLine(GT); }
  | '(' cond ')'
  ;

%%

int mdllex() {
  const int code = ModelLex();
  switch (code) {
    case NUM: mdllval.number = ModelLexValue.number; return NUM_T;
    case VAR: mdllval.symbol = ModelLexValue.symbol; return VAR_T;
    case FNCT: mdllval.symbol = ModelLexValue.symbol; return FNCT_T;
    case LE_OP: return LE_T;
    case GE_OP: return GE_T;
    case EQ_OP: return EQ_T;
    case NE_OP: return NE_T;
    case IF: return IF_T;
    case ELSE: return ELSE_T;
    case WHILE: return WHILE_T;
    case DO: return DO_T;
    default: return code < 256 ? code : OTHER_T;
  }
}

void mdlerror(const char* message) { model_compiler::SyntaxError(message); }

namespace {
std::string TokenName(yysymbol_kind_t kind) {
  std::string name = yysymbol_name(kind);
  if (name.size() > 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
  return name;
}
}  // namespace

static int yyreport_syntax_error(const yypcontext_t* context) {
  std::string message = "syntax error";
  const yysymbol_kind_t found = yypcontext_token(context);
  if (found != YYSYMBOL_YYEMPTY) message += ", unexpected " + TokenName(found);
  const int count = yypcontext_expected_tokens(context, nullptr, 0);
  std::vector<yysymbol_kind_t> expected(count > 0 ? count : 0);
  if (count > 0) yypcontext_expected_tokens(context, expected.data(), count);
  for (int i = 0; i < count; ++i) message += (i == 0 ? ", expecting " : " or ") + TokenName(expected[i]);
  mdlerror(message.c_str());
  return 0;
}

int model_compiler::ParseModelText() { return mdlparse(); }
