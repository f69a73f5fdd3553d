#pragma once
// The main window's controls as data: object name, kind, caption and the page, group or menu that
// holds them, in the order the window lays them out. The window is built from this table and the
// headless form view knows every control by it.

#include <string>
#include <vector>

enum class ControlKind {
  Page,   // a page of PageControl1
  Group,  // a titled group inside a page (or inside another group)
  Edit,   // one-line text; the caption is its label
  Check,
  Combo,        // fixed list, item index
  EditCombo,    // editable list, text
  Button,       // button below or on a page
  SpeedButton,  // tool bar button
  Grid,         // string grid
  Spin,         // spin edit (an integer)
  Panel,        // a caption display (the elapsed-time panels)
  Menu,         // a menu of the menu bar (parent empty) or a submenu
  MenuItem,
};

struct ControlSpec {
  const char* name;
  ControlKind kind;
  const char* caption;
  const char* parent;  // page, group or menu; empty for pages, top menus, tool and panel buttons
};

const std::vector<ControlSpec>& MainFormControls();
// The table row of a control, or nullptr.
const ControlSpec* FindControl(const std::string& name);
// Items of a list control (empty for the others).
std::vector<std::string> ControlItems(const std::string& name);

// The pages and menus the window's rules name.
inline constexpr const char* kPageDesigner = "TabSheet1";
inline constexpr const char* kPageOde = "TabSheet2";
inline constexpr const char* kPageExplicit = "TabSheet3";
inline constexpr const char* kPageImplicit = "TabSheet4";
inline constexpr const char* kPageBifurcation = "TabSheet5";
inline constexpr const char* kPageFitter = "TabSheet6";
inline constexpr const char* kPageExperimental = "TabSheet7";
inline constexpr const char* kPageOptions = "TabSheet8";

// Controls switched by DisableModelControls and EnableModelControls, in their order.
const std::vector<std::string>& ModelControls();
