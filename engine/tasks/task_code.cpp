#include "engine/tasks/task_code.h"

#include "core/store/model_settings.h"

namespace {

using P = TaskPage;
using T = TaskCode;

constexpr TaskKind kTaskKinds[] = {
    // Every code below 200 (None among them) draws and shows as the ODE.
    {T::Ode, INT_MIN, 199, 1, kPlotOde, P::Ode, false},
    {T::Implicit, 200, 299, 3, kPlotBet, P::Implicit, false},
    {T::Explicit, 300, 399, 2, kPlotAlg, P::Explicit, false},
    {T::Bifurcation, 400, 499, 5, kPlotBif, P::Bifurcation, false},
    {T::DesignerRhs, 500, 599, 0, -1, P::Designer, false},
    {T::DesignerPools, 502, 502, 0, -1, P::Designer, false},
    {T::DesignerInitialValues, 503, 503, 0, -1, P::Designer, false},
    {T::EnzymeDatabase, 506, 506, 0, -1, P::Designer, false},
    {T::EnzymeModel, 509, 509, 0, -1, P::Designer, false},
    {T::FindPathway, 512, 512, 0, -1, P::Designer, false},
    {T::FluxModel, 582, 582, 0, -1, P::Designer, false},
    {T::Fit, 600, 699, 4, kPlotFit, P::Fitter, true},
    {T::ExperimentSimulation, 701, 701, kExperimentChart, -1, P::None, true},
    {T::EnzymeGridSelection, 999, 999, 0, -1, P::None, false},
    {T::NetworkGridDialog, 2122, 2122, 0, -1, P::None, false},
};

constexpr TaskKind kNoKind{T::None, 0, -1, 0, -1, P::None, false};

}  // namespace

const TaskKind& KindOfTask(TaskCode code) {
  for (const TaskKind& kind : kTaskKinds)
    if (kind.code == code) return kind;
  const int number = static_cast<int>(code);
  for (const TaskKind& kind : kTaskKinds)
    if (number >= kind.lowest && number <= kind.highest) return kind;
  return kNoKind;
}

TaskCode CurrentTaskCode() {
  return static_cast<TaskCode>(RunFlags.VelmoraStep);
}

void EnterTaskCode(TaskCode code) {
  RunFlags.VelmoraStep = static_cast<int>(code);
}
