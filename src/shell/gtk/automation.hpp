// Automation for WebDriver: a WebDriver session drives the one web view. Called on the GTK
// main thread.
#pragma once

#include <webkit2/webkit2.h>

namespace quartela::shell::gtk {

// WebDriver starts the program with an inspector address in the environment; only then does
// the web view accept automation.
bool automation_requested();

// Lets WebDriver sessions start on `context`; each one is given shell_state().view.
void allow_automation(WebKitWebContext* context);

}  // namespace quartela::shell::gtk
