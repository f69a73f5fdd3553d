#pragma once
// Opening web addresses from the network windows: through the browser program the user named
// ("Netscape Location"), started with the address as its one argument, or, when none is named,
// through the desktop's default browser. Never through a shell.

#include <functional>
#include <string>

// The browser program, read at each opening; empty (or unset): the desktop's default browser. The
// main window points it at its preference.
extern std::function<std::string()> WebBrowserProgram;

// Opens the address; false (after an error box) when the browser cannot be started.
bool OpenWebAddress(const std::string& address);

// Replaces the launcher (tests): it receives the program (possibly empty) and the address.
using WebLinkLauncher = std::function<bool(const std::string& program, const std::string& address)>;
void SetWebLinkLauncher(WebLinkLauncher launcher);
