// One running copy per data folder. A later copy hands over to the running one (which brings its
// window to the front) and ends. Called on the GTK main thread.
#pragma once

#include "shell/app_paths.hpp"
#include "shell/single_instance.hpp"

namespace quartela::shell::gtk {

// Claims the data folder. When another copy holds it, asks that copy to present its window and
// ends this process with status 0, before it opens anything of the data. Throws ShellError
// when the claim cannot be made.
InstanceClaim claim_data_folder_or_hand_over(const AppPaths& paths);

// Presents shell_state().window whenever a later copy asks on `request_socket`.
void present_window_on_request(int request_socket);

}  // namespace quartela::shell::gtk
