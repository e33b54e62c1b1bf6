#include "data/locked_file_wait.h"

#include "app/language.h"
#include "console/console.h"
#include "console/keyboard.h"
#include "console/message_box.h"
#include "console/window_stack.h"

namespace {

// Often enough that Esc is answered at once, and read before a key typed
// after it could join it into one Alt sequence.
constexpr std::int32_t kKeyLookMs = 100;

// Takes every event waiting; true when one of them was Esc.
bool EscTyped() {
    bool esc = false;
    InputEvent event;
    while (PeekInput(event))
        if (event.kind == InputEvent::kKey && event.character == keys::kEsc) esc = true;
    return esc;
}

}  // namespace

bool WaitForLockedFile(LockedFileWait& wait, const Text& path) {
    if (!wait.box_open) {
        Text message =
            TranslateText("UN ALTRE PROGRAMA T\x90 EL FITXER ") + path +
            TranslateText(
                " EN \xE9S EXCLUSIU. S'ESPERA QUE EL DEIXI LLIURE; ESC ACABA EL PROGRAMA.");
        ShowMessageBox(12, message);
        wait.box_open = true;
    }
    for (std::int32_t waited = 0; waited < kLockedFileWaitMs; waited += kKeyLookMs) {
        Sleep(kKeyLookMs);
        if (EscTyped()) return false;
    }
    return true;
}

void EndLockedFileWait(LockedFileWait& wait) {
    if (!wait.box_open) return;
    CloseWindow();
    wait.box_open = false;
    FlushInput();
}
