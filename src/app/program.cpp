/*
 * Defines the program's name and the key that ended the form.
 */
#include "app/program.h"

Text ProgramName;
std::int16_t LastKey = 0;
