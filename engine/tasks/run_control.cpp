#include "engine/tasks/run_control.h"

#include <algorithm>
#include <vector>

namespace {

// The bound controls, innermost last. A scope leaves its own entry wherever it stands, so owners
// that end in another order than they began (two sessions) never leave a control bound that is gone.
std::vector<RunControl*>& boundControls() {
  static std::vector<RunControl*> controls;
  return controls;
}

}  // namespace

RunControl* RunControlScope::innermost_ = nullptr;

void RunControlScope::rebind() {
  const std::vector<RunControl*>& bound = boundControls();
  innermost_ = bound.empty() ? nullptr : bound.back();
  BindStopRequests(innermost_ ? &innermost_->flags_ : nullptr);
  BindDisplaySwitches(innermost_ ? &innermost_->switches_ : nullptr);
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

RunControl& IdleRunControl() {
  static RunControl control;
  return control;
}

void RunControl::reset() {
  flags_ = StopRequestFlags{};
  quiet_ = showPointsWhenQuiet_ = inImplicitTask_ = inExplicitTask_ = 0;
  switches_ = DisplaySwitches{};
}

InTaskScope::InTaskScope(RunControl& control, Task task)
    : bound_(control),
      marker_(task == Task::Implicit ? &control.inImplicitTask_ : &control.inExplicitTask_),
      previous_(*marker_) {
  *marker_ = 1;
}

InTaskScope::~InTaskScope() {
  *marker_ = previous_;
}
