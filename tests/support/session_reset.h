// One reset of the program's state between tests, so that a test sees the
// same state whether it runs alone (ctest starts a process per test) or
// after others in one run of the test program: the session globals and the
// session's environment variables, the exit keys, the key reader's state,
// the colour schemes, the current window, the cached number and date
// settings, today's date, the idle hooks and paced input, and the current
// directory. The test programs' main takes the snapshot before the first
// test and resets before every test.
#pragma once

namespace test_support {

// Remembers the state as the process started.
void SnapshotSession();

// Puts back the state SnapshotSession remembered.
void ResetSession();

}  // namespace test_support
