#pragma once
// Token codes of the model language. The scanner returns them, the compiled programs use them as
// opcodes, and the reaction-text import reads numbers (257) and names (258) with the same codes.

namespace model_token {

enum Code : int {
  End = 0,
  NUM = 257,
  VAR = 258,
  FNCT = 259,
  PTR_OP = 260,
  INC_OP = 261,
  DEC_OP = 262,
  LEFT_OP = 263,
  RIGHT_OP = 264,
  LE_OP = 265,
  GE_OP = 266,
  EQ_OP = 267,
  NE_OP = 268,
  AND_OP = 269,
  OR_OP = 270,
  MUL_ASSIGN = 271,
  DIV_ASSIGN = 272,
  MOD_ASSIGN = 273,
  ADD_ASSIGN = 274,
  SUB_ASSIGN = 275,
  LEFT_ASSIGN = 276,
  RIGHT_ASSIGN = 277,
  AND_ASSIGN = 278,
  XOR_ASSIGN = 279,
  OR_ASSIGN = 280,
  TYPE_NAME = 281,
  CASE = 282,
  IF = 283,
  ELSE = 284,
  SWITCH = 285,
  WHILE = 286,
  DO = 287,
  FOR = 288,
  GOTO = 289,
  BREAK = 290,
  RETURN = 291,
  // Opcodes only: no lexeme produces these.
  JMP_FALSE = 292,
  ADD = 293,
  SUB = 294,
  MULT = 295,
  DIV = 296,
  PWR = 297,
  FNCT4 = 298,
  STORE = 299,
  LT = 301,
  GT = 302,
  NEG = 303,
  JMP_TRUE = 304,
};

}  // namespace model_token
