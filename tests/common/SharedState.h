#pragma once

namespace kinmora::test {

// Everything a test can leave behind in the program's shared state, back to how the program
// starts: the shared module's values, the message box script and its history, the clock, the
// report viewer's print hook and read slices, the file dialog's answers, the window openers and
// the error handler. Tests call it in init()/cleanup() (QtTest) or SetUp()/TearDown() (GoogleTest).
void resetSharedState();

} // namespace kinmora::test
