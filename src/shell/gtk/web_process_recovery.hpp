// What the window does when the page's web process ends (a crash, a kill, memory running out):
// the texts kept for the dead page are released and the page is loaded again, which starts a
// new web process that reads the stored document. After three ends within a minute
// (PageReloadRule) a plain text takes the page's place instead. Nothing is reloaded while the
// window is being closed. Called on the GTK main thread.
#pragma once

#include <webkit2/webkit2.h>

namespace quartela::shell::gtk {

// Watches the process of `view`, the page of shell_state().window.
void recover_when_web_process_ends(WebKitWebView* view);

}  // namespace quartela::shell::gtk
