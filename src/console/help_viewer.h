// The built-in help viewer's test seam. ShowHelp itself is declared in
// keyboard.h.
#pragma once

// Installs a hook that the viewer calls just before it waits for each key,
// so that tests can look at the page while the viewer is open; nullptr
// removes it.
void SetHelpKeyWaitHook(void (*hook)());
