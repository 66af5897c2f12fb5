/*
 * Hides typed input on the terminal and reads one line of standard input. EchoOff saves the
 * terminal's settings, installs SIGINT and SIGTERM handlers that restore them, then clears echo.
 * Its destructor restores the settings and resets the handlers to their defaults.
 */
#include "admin/PasswordInput.h"

#include <QByteArray>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sodium.h>
#include <termios.h>
#include <unistd.h>

namespace kinmora::admin {

namespace {

// The terminal's settings while echo is off, so that Ctrl+C still gives the terminal back.
termios g_savedTerminal;
// Set only when the change succeeded, so neither the handler nor the destructor restores settings
// that were never changed.
volatile sig_atomic_t g_echoOff = 0;

void restoreTerminal(int signal)
{
    if (g_echoOff)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_savedTerminal);
    // Reinstalls the default action and raises the signal again, so the process still ends as that
    // signal would end it.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

} // namespace

EchoOff::EchoOff()
{
    // Fails when standard input is no terminal; no handler is installed then.
    if (tcgetattr(STDIN_FILENO, &g_savedTerminal) != 0)
        return;
    termios quiet = g_savedTerminal;
    quiet.c_lflag &= ~tcflag_t(ECHO);
    quiet.c_lflag |= ECHONL;
    std::signal(SIGINT, restoreTerminal);
    std::signal(SIGTERM, restoreTerminal);
    g_echoOff = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
}

EchoOff::~EchoOff()
{
    if (g_echoOff)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_savedTerminal);
    g_echoOff = 0;
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
}

std::optional<QString> readLine()
{
    char* buffer = nullptr;
    size_t capacity = 0;
    const ssize_t n = getline(&buffer, &capacity, stdin);
    std::optional<QString> line;
    if (n >= 0) {
        QByteArray bytes(buffer, n);
        while (bytes.endsWith('\n') || bytes.endsWith('\r'))
            bytes.chop(1);
        line = QString::fromUtf8(bytes);
        sodium_memzero(bytes.data(), size_t(bytes.size()));
    }
    if (buffer) {
        // The whole capacity is wiped, not just the n bytes that were read.
        sodium_memzero(buffer, capacity);
        std::free(buffer);
    }
    return line;
}

} // namespace kinmora::admin
