// The command bridge's way into and out of the web view: the injected bridge script and its
// message handler, large call messages posted to the upload path, and the replies, which are
// always delivered on the GTK main thread in the JavaScript context of the message they answer.
// Called on the GTK main thread; the bridge is shell_state().bridge.
#pragma once

#include <webkit2/webkit2.h>

namespace quartela::shell::gtk {

// A content manager that injects the bridge script into the stored page and hands its
// messages to the bridge.
WebKitUserContentManager* make_bridge_content_manager();

// Takes a large call message posted to the upload path; answers with the token that the page's
// script message then names (405, 403 or 400 with a plain text otherwise).
void accept_upload(WebKitURISchemeRequest* request);

}  // namespace quartela::shell::gtk
