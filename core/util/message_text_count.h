#pragma once
// How many texts the printf-style helpers of messages.h have formatted into MessageText, so a
// caller that logs MessageText again can tell whether a new text came since it last did.

#include <cstdint>

std::uint64_t MessageTextCount();
