// Closing the window as the user asks: its close button (delete-event), or the web view's
// "close" signal that window.close() and WebDriver's close-window give. The window disappears
// at once, an alert or confirm dialog of the page is dismissed, and later copies are no longer
// handed over to this one. The window is destroyed, which ends the program, once the page has
// no bridge call in flight (a save still uploading, a statement waiting for its answer) and no
// backup is being downloaded, when the page cannot be asked (its web process is gone), or after
// kCloseWaitLimit. Called on the GTK main thread.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>

namespace quartela::shell::gtk {

// Long enough for a save of several hundred MB on a busy machine; a page that never settles its
// calls does not keep the program alive beyond it.
inline constexpr std::chrono::seconds kCloseWaitLimit{120};

// Makes the close of `window` (showing `view`) wait for the page's calls.
void close_when_calls_settled(GtkWidget* window, WebKitWebView* view);

}  // namespace quartela::shell::gtk
