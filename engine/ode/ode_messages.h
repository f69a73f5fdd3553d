#pragma once
// The texts the ODE driver shows; the buffer and temporary-file ones are the model store's.

inline constexpr const char* kNonFiniteRhsFormat =
    "F[%d]=%g at time %g: the right-hand side is not a finite number; the run ends";
inline constexpr const char* kLsodeProblemCaption = "LSODE numerical problem";
