#pragma once
// Internal: the code emitter that the generated parser calls while it reduces rules.

#include "core/lang/model_language.h"

namespace model_compiler {

// The next free row of the column being compiled.
int NextRow();
// Takes the next row now, to be filled in later by Patch; -1 when the column is full.
int Reserve();
// Fills a reserved row with a jump to targetRow.
void Patch(int row, int opcode, int targetRow);
void EmitJump(int opcode, int targetRow);
void EmitNumber(double value);
void EmitSymbol(int opcode, ModelSymbol* symbol);
// An arithmetic or comparison opcode carrying the current line index.
void EmitLine(int opcode);
// The comparison just emitted stands as a statement: its value is dropped at once when run.
void MarkStatementComparison();
void SyntaxError(const char* message);
int ParseModelText();

}  // namespace model_compiler
