/*
 * Counts each call, appends its name to the trace file when one is named, and kills the process
 * with SIGKILL at the chosen count; the environment is read once, on the first call.
 */
#include "data/CrashPoint.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace kinmora::crash {

namespace {

struct Settings
{
    long killAt = 0;
    const char* trace = nullptr;
    long passed = 0;
};

Settings& settings()
{
    static Settings s = [] {
        Settings r;
        if (const char* at = std::getenv("KINMORA_CRASH_AT"))
            r.killAt = std::strtol(at, nullptr, 10);
        r.trace = std::getenv("KINMORA_CRASH_TRACE");
        return r;
    }();
    return s;
}

} // namespace

void point(const char* name)
{
    Settings& s = settings();
    // With neither setting the counter stays at zero and nothing is written.
    if (s.killAt <= 0 && !s.trace)
        return;
    ++s.passed;
    if (s.trace) {
        if (FILE* f = std::fopen(s.trace, "a")) {
            std::fprintf(f, "%ld %s\n", s.passed, name);
            std::fclose(f);
        }
    }
    if (s.killAt > 0 && s.passed == s.killAt)
        ::kill(::getpid(), SIGKILL);
}

} // namespace kinmora::crash
