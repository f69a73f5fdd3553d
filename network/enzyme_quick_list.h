#pragma once
// Enzyme names beside reaction names in the graph and reaction reports, from the enzyme database's
// quick list (network/enzyme_db.h).

#include "network/enzyme_db.h"

// "[EnzymeDB]: name" for the entry whose EC equals the reaction name, "[]" when there is none, ""
// when not enabled. The text stays valid until the next call.
const char* EnzymeNameText(int enabled, const char* reactionName);
