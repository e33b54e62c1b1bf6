// The anchor of the program's start-up: the least an ncurses program does to
// put one full 80 x 25 screen on a terminal. It starts curses, writes every
// cell, shows the screen, and ends at once; "READY" is the last text drawn.
#include <curses.h>

#include <clocale>

int main() {
    std::setlocale(LC_ALL, "");
    initscr();
    for (int row = 0; row < 25; ++row) {
        for (int column = 0; column < 80; ++column) {
            mvaddch(row, column, static_cast<chtype>('A' + (row + column) % 26));
        }
    }
    mvaddstr(24, 70, "READY");
    refresh();
    endwin();
    return 0;
}
