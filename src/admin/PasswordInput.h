#pragma once

#include <QString>
#include <optional>

namespace kinmora::admin {

// Turns the terminal's echo off while it lives (a line break still shows), and gives the terminal
// back on Ctrl+C or SIGTERM too. Does nothing when standard input is no terminal.
class EchoOff
{
public:
    EchoOff();
    ~EchoOff();
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;
};

// One line of standard input without its line break; nothing at end of input. The buffer is
// wiped before it is freed, so a password does not linger in freed memory.
std::optional<QString> readLine();

} // namespace kinmora::admin
