#pragma once

namespace BPrivate {

// Asks the application to quit, as B_QUIT_REQUESTED from the user does,
// from any thread. A status other than 0 is the process's exit status once
// the application object is deleted, whatever main returns after it.
void end_application(int status);

} // namespace BPrivate
