/*
 * Applies NAME=VALUE settings for a named task to the model through the main form's control table,
 * and writes the help text that lists them. A name resolves to a control a run reads, either by
 * its objectName or by its caption, and when one caption matches several controls the task's pages
 * choose among them. Each value is written into an in-memory form view first filled from the
 * model, and FormToModel then copies the whole view back. Names in the stored-setting table skip
 * the form and are written to their model field only after that copy succeeds. The first failing
 * pair ends the call and returns its message.
 */
#include "app/form/control_settings.h"

#include <algorithm>
#include <cstring>

#include "app/form/form_controls.h"
#include "app/form/main_form.h"
#include "core/store/model_settings.h"
#include "core/util/conversion.h"

namespace {

struct TaskPageRow {
  const char* task;
  std::vector<std::string> pages;  // the page of the task's button first
};

// The page whose button runs each task, and the other pages whose settings it reads; every task
// also reads the Options page (output file, reports, family of curves).
const std::vector<TaskPageRow>& taskPageRows() {
  static const std::vector<TaskPageRow> rows = {
      {"ode", {kPageOde}},
      {"explicit", {kPageExplicit}},
      {"implicit", {kPageImplicit}},
      // The bifurcation page continues along the implicit page's "Parameter for continuation".
      {"bifurcation", {kPageBifurcation, kPageImplicit}},
      {"fit", {kPageFitter, kPageExperimental}},
      {"intervals", {kPageFitter, kPageExperimental}},
      {"nested", {kPageFitter, kPageExperimental}},
      {"genetic", {kPageFitter, kPageExperimental}},
      {"efm", {kPageDesigner}},
      {"fba", {kPageDesigner}},
  };
  return rows;
}

// Whole-number settings a run reads that no control of the window shows: the model file keeps them
// under these names, and the driver sets them by the same names.
struct StoredSettingRow {
  const char* name;
  const char* page;     // the page whose task reads it
  const char* meaning;  // for the help
  // Returns a reference to the model setting, so a row can write the setting as well as name it.
  int& (*field)();
};

const std::vector<StoredSettingRow>& storedSettingRows() {
  static const std::vector<StoredSettingRow> rows = {
      {"Bifurcation Steps Number", kPageBifurcation, "the curve's step limit; 1 or less: none",
       []() -> int& { return BifurcationPageSettings.StepsNumber; }},
  };
  return rows;
}

const StoredSettingRow* findStoredSetting(const std::string& name) {
  for (const StoredSettingRow& row : storedSettingRows())
    if (name == row.name) return &row;
  return nullptr;
}

// Controls the form does not copy into the model but whose click or edit stores a value at once.
bool hasChangeRule(const std::string& name) {
  // Checked alongside FindBinding, so these controls count as settings although no binding copies
  // them.
  static const char* const names[] = {"CheckBox29", "CheckBox49", "CheckBox51", "CheckBox53", "Edit107"};
  return std::any_of(std::begin(names), std::end(names), [&](const char* n) { return name == n; });
}

bool isValueControl(const ControlSpec& c) {
  switch (c.kind) {
    case ControlKind::Edit:
    case ControlKind::EditCombo:
    case ControlKind::Check:
    case ControlKind::Combo:
    case ControlKind::Spin:
      return true;
    default:
      return false;
  }
}

// A control a run reads: copied by FormToModel, or stored by its own change rule.
bool isSetting(const ControlSpec& c) {
  return isValueControl(c) && (FindBinding(c.name) != nullptr || hasChangeRule(c.name));
}

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The page that holds a control (its parents' chain up to a page), or "".
std::string pageOf(const ControlSpec& c) {
  // Follows parent names through FindControl for at most 8 levels. An empty parent name, an
  // unknown parent or a deeper chain gives "".
  const ControlSpec* at = &c;
  for (int depth = 0; at && depth < 8; ++depth) {
    if (at->kind == ControlKind::Page) return at->name;
    at = at->parent[0] ? FindControl(at->parent) : nullptr;
  }
  return {};
}

// A control in a group captioned "Limits" on a page captioned "ODE" gives Edit5 (Limits, ODE).
// When the parent is the page itself the page is not repeated, and without a captioned parent the
// page follows a comma with no brackets.
std::string describe(const ControlSpec& c) {
  std::string text = c.name;
  const ControlSpec* parent = c.parent[0] ? FindControl(c.parent) : nullptr;
  if (parent && parent->caption[0]) text += std::string(" (") + trimmed(parent->caption);
  const ControlSpec* page = FindControl(pageOf(c));
  if (page && page != parent) text += std::string(", ") + page->caption;
  if (parent && parent->caption[0]) text += ")";
  return text;
}

}  // namespace

// An unknown task reads only kPageOptions, which every list ends with; "fit" gives kPageFitter,
// kPageExperimental, kPageOptions.
std::vector<std::string> TaskPages(const std::string& task) {
  std::vector<std::string> pages;
  for (const TaskPageRow& row : taskPageRows())
    if (task == row.task) pages = row.pages;
  pages.push_back(kPageOptions);
  return pages;
}

const ControlSpec* ResolveSettingControl(const std::string& nameOrCaption, const std::string& task,
                                         std::string& error) {
  // A control name is tried before any caption. A name that is not a setting is an error and does
  // not fall back to a caption search.
  if (const ControlSpec* byName = FindControl(nameOrCaption)) {
    if (isSetting(*byName)) return byName;
    error = "control " + nameOrCaption + " is not a setting that a run reads";
    return nullptr;
  }
  const std::string caption = trimmed(nameOrCaption);
  std::vector<const ControlSpec*> matches;
  for (const ControlSpec& c : MainFormControls())
    if (isSetting(c) && !caption.empty() && trimmed(c.caption) == caption) matches.push_back(&c);
  if (matches.empty()) {
    error = "no control is named or captioned \"" + nameOrCaption + "\"";
    return nullptr;
  }
  // A caption used on several pages means the control of the page the task reads first.
  if (matches.size() > 1)
    for (const std::string& page : TaskPages(task)) {
      std::vector<const ControlSpec*> onPage;
      for (const ControlSpec* c : matches)
        if (pageOf(*c) == page) onPage.push_back(c);
      // The first page in TaskPages order that has any match wins, so for "bifurcation" a caption
      // on both the bifurcation and implicit pages picks the bifurcation page's control. Two
      // matches on one page, or matches only on pages the task does not read, stay ambiguous.
      if (!onPage.empty()) {
        matches = onPage;
        break;
      }
    }
  if (matches.size() == 1) return matches.front();
  error = "the caption \"" + caption + "\" names several controls; give one by its name:";
  for (const ControlSpec* c : matches) error += " " + describe(*c) + ";";
  error.pop_back();
  return nullptr;
}

// Returns an empty string on success, otherwise a message that names the control by its trimmed
// caption.
std::string SetControlValue(FormView& view, const ControlSpec& control, const std::string& value) {
  const std::string caption = trimmed(control.caption);
  switch (control.kind) {
    case ControlKind::Check: {
      const std::string v = trimmed(value);
      // Compared after trimming and case-sensitively, so " true " is accepted but "True" is an
      // error.
      if (v == "1" || v == "true" || v == "checked")
        view.setChecked(control.name, true);
      else if (v == "0" || v == "false" || v == "unchecked")
        view.setChecked(control.name, false);
      else
        return "'" + value + "' is not a state of the check box \"" + caption + "\" (1 or 0)";
      return {};
    }
    case ControlKind::Combo: {
      const std::vector<std::string> items = ControlItems(control.name);
      int index = -1;
      // Item text takes precedence, and when several items have equal text the last one is taken.
      for (size_t i = 0; i < items.size(); ++i)
        if (trimmed(items[i]) == trimmed(value)) index = static_cast<int>(i);
      // Only when no item text matches is the value read as a 0-based index: with items "a" and
      // "b", the value "1" picks "b".
      if (index < 0)
        if (const std::optional<int> number = TryStrToInt(value))
          if (*number >= 0 && *number < static_cast<int>(items.size())) index = *number;
      if (index < 0) {
        std::string error = "'" + value + "' is not an item of \"" + caption + "\":";
        for (size_t i = 0; i < items.size(); ++i)
          error +=
              " " + std::to_string(i) + " \"" + trimmed(items[i]) + "\"" + (i + 1 < items.size() ? "," : "");
        return error;
      }
      view.setItemIndex(control.name, index);
      return {};
    }
    default:
      // Edits, edit combos and spins take the text unchanged; whether it converts is found only
      // when FormToModel runs in ApplyControlSettings.
      view.setText(control.name, value);
      return {};
  }
}

std::string ApplyControlSettings(const std::vector<std::pair<std::string, std::string>>& settings,
                                 const std::string& task) {
  MemoryFormView view;
  // Filling the view from the model first keeps every control not named in settings at its model
  // value when the view is copied back.
  ModelToForm(view);
  // The settings without a control go straight to the model, after the form's copy.
  std::vector<std::pair<const StoredSettingRow*, int>> stored;
  for (const auto& [nameOrCaption, value] : settings) {
    if (const StoredSettingRow* row = findStoredSetting(trimmed(nameOrCaption))) {
      const std::optional<int> number = TryStrToInt(value);
      if (!number) return "'" + value + "' is not a valid integer value for \"" + row->name + "\"";
      stored.emplace_back(row, *number);
      continue;
    }
    std::string error;
    const ControlSpec* control = ResolveSettingControl(nameOrCaption, task, error);
    if (!control) return error;
    error = SetControlValue(view, *control, value);
    if (!error.empty()) return error;
  }
  // Nothing is written to the model before this point, so an earlier error returns with the model
  // unchanged. A ConversionError from a control's text becomes the returned message.
  try {
    FormToModel(view);
  } catch (const ConversionError& e) {
    return e.what();
  }
  // Stored settings are written last and only after FormToModel succeeded; a name given twice
  // keeps its last value.
  for (const auto& [row, number] : stored) row->field() = number;
  return {};
}

// Lists each task's pages, then, for each distinct page in first-seen order, its setting controls
// followed by its stored settings.
std::string ControlSettingsHelp() {
  std::string text =
      "\nControls for --control NAME=VALUE (NAME is the control name or its caption; a caption on\n"
      "several pages means the one on the task's page). The tasks read these pages:\n";
  std::vector<std::string> pages;
  for (const TaskPageRow& row : taskPageRows()) {
    text += "  " + std::string(row.task) + ":";
    const std::vector<std::string> read = TaskPages(row.task);
    for (size_t i = 0; i < read.size(); ++i) {
      text += std::string(i ? "," : "") + " \"" + trimmed(FindControl(read[i])->caption) + "\"";
      if (std::find(pages.begin(), pages.end(), read[i]) == pages.end()) pages.push_back(read[i]);
    }
    text += "\n";
  }
  for (const std::string& page : pages) {
    text += "Page \"" + trimmed(FindControl(page)->caption) + "\":\n";
    for (const ControlSpec& c : MainFormControls()) {
      if (!isSetting(c) || pageOf(c) != page) continue;
      std::string line = "  " + std::string(c.name);
      // Pads the name column to 14 characters with at least one space, so "  Edit5" grows to 14
      // characters and a longer name gets a single trailing space.
      line.resize(std::max<size_t>(line.size() + 1, 14), ' ');
      line += "\"" + trimmed(c.caption) + "\"";
      const ControlSpec* group = FindControl(c.parent);
      // A group caption is added only when the parent is of kind Group, not when a page holds the
      // control directly.
      if (group && group->kind == ControlKind::Group) line += " in \"" + trimmed(group->caption) + "\"";
      const std::vector<std::string> items = ControlItems(c.name);
      if (!items.empty()) {
        line += ": ";
        for (size_t i = 0; i < items.size(); ++i)
          line += (i ? ", " : "") + std::to_string(i) + " \"" + trimmed(items[i]) + "\"";
      }
      text += line + "\n";
    }
    // Stored settings appear under the page their row names and are marked as having no control.
    for (const StoredSettingRow& row : storedSettingRows())
      if (row.page == page) text += "  \"" + std::string(row.name) + "\" (no control): " + row.meaning + "\n";
  }
  return text;
}
