// A pop-up opened in the middle of a field edit gives the field its exit
// keys back, although the form driver already holds the one saved copy of
// the set: otherwise the hot key code returned after the pop-up would end
// the edit (and the form) with an empty set in force.
#include "console/field_editor.h"
#include "console/keyboard.h"
#include "popup_fixture.h"
#include "popups/calculator.h"
#include "popups/calendar.h"

namespace {

using PopupExitKeysTest = PopupTest;

TEST_F(PopupExitKeysTest, PopupsInsideAFieldEditGiveTheFieldItsKeysBack) {
    struct Case {
        const char* name;
        std::vector<KeyCode> keys;  // the pop-up's keys, after the hot key
        KeyCode hot_key;
        const char* typed;  // the field after the pop-up
    };
    const Case cases[] = {
        {"calendar accepted", {'F'}, keys::kAltC, "5/4"},
        {"calendar left", {keys::kEsc}, keys::kAltC, "   "},
        {"calculator", {'5', '+', '3', '=', 'F'}, keys::kAltX, "800"},
        // The calendar opened inside the calculator: two pop-ups deep.
        {"nested", {keys::kAltC, keys::kEsc, keys::kEsc}, keys::kAltX, "   "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // As the form driver brackets a field: the set before the field
        // (here empty) saved, the field's own keys in force.
        SetExitKeys("-e", "");
        SetExitKeys("+ea", "d,1b");
        const Text field_keys = ExitKeysPressed;
        QueueKeys({c.hot_key});
        QueueAll(c.keys);
        QueueKeys({keys::kEnter});
        Text value = "   ";
        std::int16_t row = 2, column = 29, width = 0, position = 1, key = 0;
        EditField(row, column, width, value, position, key);
        EXPECT_EQ(key, keys::kEnter);
        EXPECT_EQ(value, c.typed);
        EXPECT_EQ(ExitKeysPressed, field_keys);
        EXPECT_EQ(ExitKeysSaved, 1);
        SetExitKeys("-", "");
        EXPECT_TRUE(ExitKeysPressed.empty());
    }
}

}  // namespace
