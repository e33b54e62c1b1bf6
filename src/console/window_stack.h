// Framed windows over the screen whose underlying cells come back exactly
// when they close, saved as blocks on the window stack file
// TempDir + "WinPush.tmp".
#pragma once

#include <cstdint>

// Saves the rectangle (border rows and columns inclusive), the cursor and
// the enclosing window on the stack file and makes it the current window.
// Draws nothing.
void OpenWindow(std::int16_t top, std::int16_t left, std::int16_t bottom, std::int16_t right);

// Draws the current window's frame (0 blanks, 1 single line, 2 double line,
// other: code 0 cells) in the current colours and clears its inside.
void DrawWindowFrame(std::int16_t style);

// Restores the newest block (cells, colours, cursor, enclosing window) and
// removes it from the stack file.
void CloseWindow();

// Drops the stack file with whatever blocks an earlier run left in it (a run
// killed with windows open): called once at start-up, before any window
// opens, so that every run starts with an empty stack.
void ClearWindowStack();
