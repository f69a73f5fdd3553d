#pragma once
// The window's run settings without the window: controls of the form table set by their object
// name or caption, as a user types or clicks them, between ModelToForm and FormToModel. The
// headless driver runs its tasks with exactly what a user sets on the pages this way.

#include <string>
#include <utility>
#include <vector>

#include "app/form/form_view.h"

struct ControlSpec;

// The control a name or caption stands for, for a task (its page decides between controls that
// share a caption); nullptr with the reason in error.
const ControlSpec* ResolveSettingControl(const std::string& nameOrCaption, const std::string& task,
                                         std::string& error);

// Sets one control of the view as a user would (its change rule runs); the reason when the control
// takes no such value, else empty. Check boxes take 1/0, true/false or checked/unchecked, lists an
// item's index or text.
std::string SetControlValue(FormView& view, const ControlSpec& control, const std::string& value);

// ModelToForm into a form without widgets, every setting, then FormToModel: the open model as the
// window leaves it before the task's button runs. The form's message when a control is unknown or
// refuses its value (the values before it are stored, as in the window), else empty.
std::string ApplyControlSettings(const std::vector<std::pair<std::string, std::string>>& settings,
                                 const std::string& task);

// The pages a task reads (object names), the Options page last.
std::vector<std::string> TaskPages(const std::string& task);

// The help text: each task with its pages, then every control those pages hold that a run reads.
std::string ControlSettingsHelp();
