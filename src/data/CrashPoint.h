#pragma once

namespace kinmora::crash {

// A place where a write has just been made or is about to be. In normal runs it does nothing.
// A test that must know what a kill at each such place leaves behind runs the program as a child
// with KINMORA_CRASH_AT=N: the child kills itself with SIGKILL at the N-th place it passes (counting
// from 1), as a power cut or a kill -9 would stop it. With KINMORA_CRASH_TRACE=FILE each place
// passed is added to FILE as a line, so the test learns how many there are.
void point(const char* name);

} // namespace kinmora::crash
