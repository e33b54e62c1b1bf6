/*
 * Keeps the two test hooks in file-scope pointers and installs Dispatch as the console's idle hook
 * while either is set, clearing it when both are null.
 */
#include "support/idle_hooks.h"

#include "console/virtual_console.h"

namespace test_support {

namespace {

void (*key_wait_hook)() = nullptr;
void (*sleep_hook)(std::int32_t) = nullptr;

void Dispatch(IdleReason why, std::int32_t milliseconds) {
    if (why == IdleReason::kNoInput) {
        // kNoInput reaches the key-wait hook; any other reason reaches the sleep hook.
        if (key_wait_hook != nullptr) key_wait_hook();
    } else if (sleep_hook != nullptr) {
        sleep_hook(milliseconds);
    }
}

void Install() {
    SetIdleHook(key_wait_hook != nullptr || sleep_hook != nullptr ? Dispatch : nullptr);
}

}  // namespace

void OnKeyWait(void (*hook)()) {
    key_wait_hook = hook;
    Install();
}

void OnSleep(void (*hook)(std::int32_t milliseconds)) {
    sleep_hook = hook;
    Install();
}

}  // namespace test_support
