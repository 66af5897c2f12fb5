#include "admin/Commands.h"

#include "data/DbError.h"
#include "data/EmbeddedConnection.h"
#include "data/Users.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sodium.h>
#include <termios.h>
#include <unistd.h>

namespace kinmora::admin {

namespace {

const QString kUsage = QStringLiteral("kinmora-admin --db FILE user add USERID --name NAME --employee-code CODE\n"
                                      "       (the password is read from standard input)");

// The terminal's settings while echo is off, so that Ctrl+C still gives the terminal back.
termios g_savedTerminal;
volatile sig_atomic_t g_echoOff = 0;

void restoreTerminal(int signal)
{
    if (g_echoOff)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_savedTerminal);
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

class EchoOff
{
public:
    EchoOff()
    {
        if (tcgetattr(STDIN_FILENO, &g_savedTerminal) != 0)
            return;
        termios quiet = g_savedTerminal;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        quiet.c_lflag |= ECHONL;
        std::signal(SIGINT, restoreTerminal);
        std::signal(SIGTERM, restoreTerminal);
        g_echoOff = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    }
    ~EchoOff()
    {
        if (g_echoOff)
            tcsetattr(STDIN_FILENO, TCSAFLUSH, &g_savedTerminal);
        g_echoOff = 0;
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
    }
    EchoOff(const EchoOff&) = delete;
    EchoOff& operator=(const EchoOff&) = delete;
};

// One line of standard input without its line break; nothing at end of input. The buffer is
// wiped before it is freed, so the password does not linger in freed memory.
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
        sodium_memzero(buffer, capacity);
        std::free(buffer);
    }
    return line;
}

// The new user's password: asked twice with echo off on a terminal, else one line of input.
std::optional<QString> readPassword(QTextStream& err)
{
    if (!isatty(STDIN_FILENO)) {
        std::optional<QString> password = readLine();
        if (!password || password->isEmpty())
            failure(err, QStringLiteral("no password was given on standard input."));
        return password && !password->isEmpty() ? password : std::nullopt;
    }
    EchoOff quiet;
    err << "Password: ";
    err.flush();
    std::optional<QString> first = readLine();
    err << "Password again: ";
    err.flush();
    std::optional<QString> second = first ? readLine() : std::nullopt;
    if (!first || !second || first->isEmpty()) {
        failure(err, QStringLiteral("no password was given."));
        return std::nullopt;
    }
    if (*first != *second) {
        failure(err, QStringLiteral("the two passwords differ; the user was not added."));
        return std::nullopt;
    }
    return first;
}

} // namespace

int runUserCommand(const QStringList& args, QTextStream& out, QTextStream& err)
{
    const CommandLine line = parseCommandLine(args, { QStringLiteral("--name"), QStringLiteral("--employee-code") });
    if (!line.problem.isEmpty())
        return usageError(err, line.problem, kUsage);
    if (line.words.value(0) != QLatin1String("add"))
        return usageError(err,
            line.words.isEmpty() ? QStringLiteral("user needs an action")
                                 : QStringLiteral("unknown user action %1").arg(line.words.first()),
            kUsage);
    if (line.words.size() != 2)
        return usageError(err, QStringLiteral("user add needs exactly one USERID"), kUsage);
    if (!line.has(QStringLiteral("--name")) || !line.has(QStringLiteral("--employee-code")))
        return usageError(err, QStringLiteral("user add needs --name and --employee-code"), kUsage);

    users::User user;
    user.userId = line.words[1];
    user.name = line.option(QStringLiteral("--name"));
    user.employeeCode = line.option(QStringLiteral("--employee-code"));

    auto db = openDatabase(line.database, err);
    if (!db)
        return ExitFailure;
    const std::optional<QString> password = readPassword(err);
    if (!password)
        return ExitFailure;
    try {
        users::addUser(*db, user, *password);
    } catch (const DbError& e) {
        return failure(err, QStringLiteral("the user %1 was not added: %2").arg(user.userId, e.description()));
    }
    out << "Added the user " << user.userId.trimmed() << " (" << user.name.trimmed() << ", employee code "
        << user.employeeCode.trimmed() << ").\n";
    return ExitOk;
}

} // namespace kinmora::admin
