#include "engine/tasks/run_state.h"

#include <cmath>

SurfaceOverrideRecord SurfaceOverride;
StateVector StateX{};
StateVector StartX{};
StateVector StateF{};
StateVector WorkX{};
StateVector InitialX{};
StateVector InitialF{};
StateVector FinalX{};
int BifurcationRhsSwitch = 0;
int RunSystemDimension = 0;

const char* TaskStatusText(TaskStatus status) {
  switch (status) {
    case TaskStatus::Done:
      return "done";
    case TaskStatus::Stopped:
      return "stopped";
    case TaskStatus::Failed:
      return "failed";
    case TaskStatus::CompileError:
      return "model text did not compile";
    case TaskStatus::SolverMissing:
      return "solver not available in this build";
    case TaskStatus::NotConverged:
      return "did not converge";
  }
  return "unknown";
}

double FamilyMemberValue(char rule, double start, double step, int member) {
  const double k = member - 1;
  switch (rule) {
    case '-':
      return start - k * step;
    case '*':
      return start * std::pow(step, k);
    case '/':
      return start / std::pow(step, k);
    case '^':
      return start * std::pow(start, k * step);
    default:
      return start + k * step;
  }
}

int FamilyEffectiveCount() {
  const int count = FamilySettings.Enabled ? FamilySettings.Count : 1;
  return count < 1 ? 1 : count;
}

RunOptionsRecord RunOptions;
int NetworkReactionCount = 0;
int NetworkCompoundCount = 0;

int EffectiveNetworkReactionCount() {
  if (NetworkReactionCount > 0) return NetworkReactionCount;
  return Store().PATH ? Store().PATH->N1 : 0;
}

int EffectiveNetworkCompoundCount() {
  if (NetworkCompoundCount > 0) return NetworkCompoundCount;
  return Store().PATH ? Store().PATH->N2 : 0;
}
