#include "engine/tasks/run_control.h"

#include <algorithm>
#include <vector>

namespace {

RunControl& idleControl() {
  static RunControl control;
  return control;
}

// The bound controls, innermost last. A scope leaves its own entry wherever it stands, so owners
// that end in another order than they began (two sessions) never leave a control bound that is gone.
std::vector<RunControl*>& boundControls() {
  static std::vector<RunControl*> controls;
  return controls;
}

}  // namespace

void RunControlScope::rebind() {
  const std::vector<RunControl*>& bound = boundControls();
  BindStopRequests(bound.empty() ? nullptr : &bound.back()->flags_);
}

RunControlScope::RunControlScope(RunControl& control) : control_(&control) {
  boundControls().push_back(control_);
  rebind();
}

RunControlScope::~RunControlScope() {
  std::vector<RunControl*>& bound = boundControls();
  const auto last = std::find(bound.rbegin(), bound.rend(), control_);
  if (last != bound.rend()) bound.erase(std::next(last).base());
  rebind();
}

RunControl& ActiveRunControl() {
  const std::vector<RunControl*>& bound = boundControls();
  return bound.empty() ? idleControl() : *bound.back();
}
