#include "app/shutdown.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "app/cp850.h"

namespace {

std::vector<void (*)()> end_actions;
const char* program_name = "ludraken";

}  // namespace

void AtProgramEnd(void (*action)()) {
    if (action == nullptr) return;
    if (std::find(end_actions.begin(), end_actions.end(), action) != end_actions.end()) return;
    end_actions.push_back(action);
}

void SetProgramName(const char* name) {
    if (name != nullptr) program_name = name;
}

void EndProgramWithMessage(const Text& message) {
    // Each action leaves the list before it runs, so an action that ends
    // the program itself does not run the same actions again.
    while (!end_actions.empty()) {
        void (*action)() = end_actions.back();
        end_actions.pop_back();
        action();
    }
    // The message is a program text (code page 850); the terminal speaks UTF-8.
    std::fprintf(stderr, "%s: %s\n", program_name, Cp850ToUtf8(message).c_str());
    std::exit(1);
}
