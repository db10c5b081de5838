// One running copy per data folder. A later copy hands over to the running one (which brings its
// window to the front) and ends. Called on the GTK main thread.
#pragma once

#include "shell/app_paths.hpp"
#include "shell/single_instance.hpp"

namespace quartela::shell::gtk {

// Claims the data folder. While another copy holds it, asks that copy to present its window
// (then ends this process with status 0, before it opens anything of the data) or waits for it
// to end (a closing copy answers no more). Throws ShellError when the claim cannot be made, or
// when that copy did neither within a limit above its own limit for closing.
InstanceClaim claim_data_folder_or_hand_over(const AppPaths& paths);

// Presents shell_state().window whenever a later copy asks on `request_socket`.
void present_window_on_request(int request_socket);

// Answers later copies no more: the window is closing. The data folder stays claimed until the
// process ends.
void stop_answering_hand_overs();

}  // namespace quartela::shell::gtk
