#pragma once
// Listings of the model's compound values in the message log, and the compound reports of an ODE
// run: HTML pages of the compounds only consumed, only produced, and all of them with their
// reactions, and a tab-separated table.

#include <cstdio>
#include <string>
#include <vector>

// The X and F listings of the ODE driver (t is not used). Nothing is written while Logging is off.
void list_x_values(double t);
void list_f_values(double t);
// The listing after an overflow and at the end of an adaptive run.
void list_variable_values();

// The HTML reports and the tab report, written to an open file; t is shown in the headings.
void report_consumed(FILE* file, double t);
void report_produced(FILE* file, double t);
void report_all(FILE* file, double t);
void report_tab(FILE* file, double t);

// A substrate or product list of a report row holds at most this many characters.
constexpr std::size_t kReactionListCapacity = 164095;

// The compound name as it goes into the pathway database's query: the name up to "from", with
// letters, digits and '-' kept and every other byte written as '%' and its hexadecimal code.
std::string EncodeCompoundName(const char* name);

// Sorts indexes by their keys in ascending order: n passes of neighbour exchanges whenever the first
// key is greater than or equal to the second (so equal keys move on every pass).
void BubbleSortByKey(std::vector<double>& keys, std::vector<int>& indexes);
