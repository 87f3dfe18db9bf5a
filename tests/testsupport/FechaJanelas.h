#pragma once

// Deletes every window a test left open. Only the windows themselves are deleted, each through a
// guard: deleting one can take others (its pop-ups and dialogs) with it.
void fechaJanelasAbertas();
