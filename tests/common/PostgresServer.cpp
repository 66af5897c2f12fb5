/*
 * Starts, stops and serves a private PostgreSQL server for one test program. start() finds the
 * server's programs, runs initdb in a temporary folder, launches the server under a shell watcher
 * that reads a pipe from this process, polls until the server answers, then opens an admin
 * connection and builds a template database with the hospital set-up. shared() runs start() once
 * and keeps either the server or the reason it failed; startWithTls() does the same for a separate
 * server after picking a loopback port. createDatabase(), dropDatabase() and requirePasswords()
 * use the admin connection of a started server; stop() closes it and the pipe, waits for the
 * watcher and drops Impl with its folder.
 */
#include "common/PostgresServer.h"

#include "data/DbError.h"
#include "data/hospital/PostgresSetup.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <libpq-fe.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kinmora::test {

namespace {

// The database start() creates once and createDatabase() names as its TEMPLATE.
const char* const kTemplate = "kinmora_template";
// The superuser initdb creates; every connection logs on as it, and requirePasswords() keeps it on
// trust.
const char* const kUser = "kinmora";
constexpr int kPort = 5432; // only names the socket file, in our own folder

// The folder of the server's programs: initdb on the PATH, else Debian's newest version.
QString serverBin()
{
    // findExecutable gives an empty string when initdb is not on the PATH; a PATH copy is also
    // passed over when no postgres program sits beside it.
    const QString onPath = QStandardPaths::findExecutable(QStringLiteral("initdb"));
    if (!onPath.isEmpty() && QFileInfo::exists(QFileInfo(onPath).dir().filePath(QStringLiteral("postgres"))))
        return QFileInfo(onPath).absolutePath();
    QDir lib(QStringLiteral("/usr/lib/postgresql"));
    // Folder names such as "16" and "9.6" sort by their numeric value, highest first, so "16" is
    // tried before "9.6"; names that are not numbers become 0 and come last.
    QStringList versions = lib.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(versions.begin(), versions.end(),
        [](const QString& a, const QString& b) { return a.toDouble() > b.toDouble(); });
    for (const QString& v : versions) {
        const QString bin = lib.filePath(v + QStringLiteral("/bin"));
        if (QFileInfo::exists(bin + QStringLiteral("/initdb")) && QFileInfo::exists(bin + QStringLiteral("/postgres")))
            return bin;
    }
    // An empty folder is what makes start() set g_absent and report PostgreSQL as not installed.
    return {};
}

// The failure text of shared()'s one attempt, read by unavailableReason(); it stays empty when the
// server started.
QString& reason()
{
    static QString r;
    return r;
}

// Set only by start() when serverBin() finds nothing; absent() reports it.
bool g_absent = false;

} // namespace

struct PostgresServer::Impl
{
    // The unique folder holds the data directory, the socket, server.log and any TLS files;
    // destroying Impl removes it.
    QTemporaryDir dir { QDir::tempPath() + QStringLiteral("/kinmora-pg-XXXXXX") };
    QString bin;
    QStringList asOwner; // "runuser -u postgres --" when running as root
    pid_t watcher = -1; // the shell that runs the server and ends it when our pipe closes
    // The write end of the pipe whose read end is the watcher's standard input; closing it ends
    // the script's cat, which starts the shutdown.
    int pipeWrite = -1;
    // Connection to the maintenance database "postgres", used by admin() and so by
    // createDatabase(), dropDatabase() and requirePasswords().
    PGconn* admin = nullptr;
    // With TLS: the certificate and key to copy into the folder, and the port on 127.0.0.1.
    QString certificateFile;
    QString keyFile;
    int tcpPort = 0;
};

// Only the first call tries to start a server; a failure is not retried, so every later call
// returns nullptr with the kept reason. The static unique_ptr stops the server through the
// destructor when the program ends.
PostgresServer* PostgresServer::shared()
{
    static std::unique_ptr<PostgresServer> server;
    static bool tried = false;
    if (!tried) {
        tried = true;
        // The constructor is private, so the server is made with new here rather than
        // std::make_unique.
        std::unique_ptr<PostgresServer> s(new PostgresServer);
        QString why;
        if (s->start(&why))
            server = std::move(s);
        else
            reason() = why;
    }
    return server.get();
}

QString PostgresServer::unavailableReason()
{
    return reason();
}

bool PostgresServer::absent()
{
    // shared() must have made its attempt before g_absent means anything, since start() is what
    // sets it.
    shared();
    return g_absent;
}

PostgresServer::~PostgresServer()
{
    // stop() returns at once when d is already null, so a server that stopped itself in start() is
    // destroyed without a second shutdown.
    stop();
}

std::unique_ptr<PostgresServer> PostgresServer::startWithTls(
    const QString& certificateFile, const QString& keyFile, QString* why)
{
    std::unique_ptr<PostgresServer> s(new PostgresServer);
    // Impl is made here so the TLS fields are filled before start(), which makes its own Impl only
    // when d is null.
    s->d = std::make_unique<Impl>();
    s->d->certificateFile = certificateFile;
    s->d->keyFile = keyFile;
    // A free port: the system picks one for a socket that is closed again at once.
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The zeroed address leaves sin_port at 0, so bind lets the system choose a port, and
    // getsockname reads the chosen one back.
    if (probe < 0 || ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (probe >= 0)
            ::close(probe);
        *why = QStringLiteral("Cannot find a free TCP port for the TLS test server.");
        return nullptr;
    }
    s->d->tcpPort = ntohs(address.sin_port);
    ::close(probe);
    // On failure s is destroyed on return, and its destructor's stop() ends anything already
    // started.
    if (!s->start(why))
        return nullptr;
    return s;
}

int PostgresServer::tcpPort() const
{
    // d is null once stop() has run, and tcpPort() then reports 0.
    return d ? d->tcpPort : 0;
}

QString PostgresServer::serverLog() const
{
    // The watcher script sends the server's output to this file; an empty string comes back when
    // it cannot be opened.
    QFile log(d->dir.path() + QStringLiteral("/server.log"));
    return log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()) : QString();
}

bool PostgresServer::start(QString* why)
{
    if (!d)
        d = std::make_unique<Impl>();
    d->bin = serverBin();
    if (d->bin.isEmpty()) {
        // The only failure that sets g_absent; every other one leaves it false, so
        // KINMORA_REQUIRE_POSTGRES fails the test instead of skipping it.
        g_absent = true;
        *why = QStringLiteral("PostgreSQL is not installed (no initdb on the PATH or in /usr/lib/postgresql/*/bin): "
                              "the tests against a PostgreSQL server are skipped.");
        return false;
    }
    if (!d->dir.isValid()) {
        *why = QStringLiteral("Cannot make a temporary folder for the PostgreSQL server.");
        return false;
    }
    const QString folder = d->dir.path();
    // The server refuses to run as root: then the folder and the server belong to "postgres".
    if (::geteuid() == 0) {
        const passwd* pw = ::getpwnam("postgres");
        if (!pw) {
            *why = QStringLiteral("Running as root and there is no \"postgres\" user to run the test server as.");
            return false;
        }
        // initdb runs as postgres and must be able to create data/ inside the folder, so the
        // folder changes owner first.
        if (::chown(folder.toLocal8Bit().constData(), pw->pw_uid, pw->pw_gid) != 0) {
            *why = QStringLiteral("Cannot give the server's temporary folder to the postgres user.");
            return false;
        }
        d->asOwner
            = { QStringLiteral("runuser"), QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--") };
    }
    // Prefixes runuser when running as root; otherwise the arguments go through unchanged.
    const auto command = [&](const QStringList& args) {
        QStringList all = d->asOwner + args;
        return all;
    };

    // initdb: no fsync, a "C" order (the tables give the names their own), the test's superuser.
    {
        // -A trust lets every local log-on in without a password until requirePasswords() changes
        // pg_hba.conf.
        QStringList args = command({ d->bin + QStringLiteral("/initdb"), QStringLiteral("-D"),
            folder + QStringLiteral("/data"), QStringLiteral("-U"), QString::fromLatin1(kUser), QStringLiteral("-A"),
            QStringLiteral("trust"), QStringLiteral("-E"), QStringLiteral("UTF8"), QStringLiteral("--locale=C"),
            QStringLiteral("--no-sync") });
        QProcess initdb;
        initdb.setProcessChannelMode(QProcess::MergedChannels);
        // The postgres user may not enter the test's own folder (root's home on a CI machine).
        initdb.setWorkingDirectory(folder);
        // QProcess takes the program apart from its arguments, so the first element, runuser or
        // initdb, is split off.
        const QString program = args.takeFirst();
        initdb.start(program, args);
        // Waits at most 120 seconds; a timeout, a crash or a non-zero exit all fail, with the last
        // 2000 characters of initdb's merged output.
        if (!initdb.waitForFinished(120000) || initdb.exitStatus() != QProcess::NormalExit || initdb.exitCode() != 0) {
            *why = QStringLiteral("initdb failed: %1").arg(QString::fromLocal8Bit(initdb.readAll()).right(2000));
            return false;
        }
    }

    // TLS: the certificate and key in the server's folder, the key readable by the server only.
    QString network = QStringLiteral("-c listen_addresses=");
    // Without a TCP port, listen_addresses stays empty and the server listens only on its socket.
    if (d->tcpPort > 0) {
        const QString certificate = folder + QStringLiteral("/server.crt");
        const QString key = folder + QStringLiteral("/server.key");
        if (!QFile::copy(d->certificateFile, certificate) || !QFile::copy(d->keyFile, key)) {
            *why = QStringLiteral("Cannot copy the TLS certificate and key into the server's folder.");
            return false;
        }
        // The key is made readable by its owner only.
        QFile::setPermissions(key, QFile::ReadOwner | QFile::WriteOwner);
        // Copies made by root belong to root, so only then are they handed to the postgres user.
        if (const passwd* pw = ::geteuid() == 0 ? ::getpwnam("postgres") : nullptr) {
            for (const QString& f : { certificate, key })
                if (::chown(f.toLocal8Bit().constData(), pw->pw_uid, pw->pw_gid) != 0) {
                    *why = QStringLiteral("Cannot give the TLS files to the postgres user.");
                    return false;
                }
        }
        // $2 is the folder argument of the watcher script below, so these paths expand inside that
        // shell.
        network = QStringLiteral("-c listen_addresses=127.0.0.1 -c ssl=on -c ssl_cert_file=\"$2/server.crt\" -c "
                                 "ssl_key_file=\"$2/server.key\" "
                                 "-c log_connections=on");
    }

    // The server runs under a shell that waits for our end of a pipe to close (when this program
    // stops the server, or dies), then stops it (fast shutdown), waits for it and removes the folder.
    int fds[2];
    // With O_CLOEXEC neither end survives exec except the read end that dup2 copies to descriptor
    // 0, so the watcher holds no write end itself and its cat sees end of file as soon as this
    // process closes its copy.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        *why = QStringLiteral("Cannot make a pipe for the server's watcher.");
        return false;
    }
    // $1 is the postgres program and $2 the folder; -k puts the socket in the folder, -F turns off
    // fsync, and the server runs in the background while cat blocks on the pipe; SIGINT asks for
    // fast shutdown, and the folder is removed after the server exits.
    const QString script
        = QStringLiteral("\"$1\" -D \"$2/data\" -k \"$2\" -p %1 %2 -F -c max_connections=40 "
                         "-c shared_buffers=16MB -c fsync=off -c full_page_writes=off -c synchronous_commit=off "
                         ">\"$2/server.log\" 2>&1 &\n"
                         "p=$!\ncat >/dev/null\nkill -INT \"$p\" 2>/dev/null\nwait \"$p\"\nrm -rf \"$2\"\n")
              .arg(d->tcpPort > 0 ? d->tcpPort : kPort)
              .arg(network);
    // "sh" becomes $0 of the script, so the postgres path and the folder arrive as $1 and $2.
    QStringList args = command({ QStringLiteral("/bin/sh"), QStringLiteral("-c"), script, QStringLiteral("sh"),
        d->bin + QStringLiteral("/postgres"), folder });
    // raw keeps the bytes alive for the pointers in argv; all conversion happens before fork, so
    // the child only calls chdir, dup2, execvp and _exit.
    std::vector<QByteArray> raw;
    for (const QString& a : args)
        raw.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& a : raw)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const QByteArray workingDir = folder.toLocal8Bit();
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        *why = QStringLiteral("Cannot start the PostgreSQL server (fork failed).");
        return false;
    }
    if (pid == 0) {
        // The child exits with 126 when chdir fails and 127 when execvp fails; either shows up
        // below as the watcher ending while the server is still unreachable.
        if (::chdir(workingDir.constData()) != 0)
            ::_exit(126);
        ::dup2(fds[0], 0);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(fds[0]);
    d->watcher = pid;
    d->pipeWrite = fds[1];

    // A host that is a folder path makes libpq use the unix socket in that folder, whose file name
    // carries the port.
    const QByteArray conninfo = QStringLiteral("host=%1 port=%2 dbname=postgres user=%3")
                                    .arg(folder)
                                    .arg(d->tcpPort > 0 ? d->tcpPort : kPort)
                                    .arg(QLatin1String(kUser))
                                    .toLocal8Bit();
    QElapsedTimer waited;
    waited.start();
    // Polls every 50 ms until the server accepts connections, for at most 60 seconds, about 1200
    // rounds.
    while (PQping(conninfo.constData()) != PQPING_OK) {
        int status = 0;
        // A watcher that has already exited is reaped here and marked -1 so stop() does not wait
        // for it again.
        if (::waitpid(d->watcher, &status, WNOHANG) == d->watcher) {
            d->watcher = -1;
            QFile log(folder + QStringLiteral("/server.log"));
            log.open(QIODevice::ReadOnly);
            *why = QStringLiteral("The PostgreSQL server did not start: %1")
                       .arg(QString::fromLocal8Bit(log.readAll()).right(2000));
            stop();
            return false;
        }
        // A server that cannot start says so in its log and is gone; its watcher stays until we close.
        QFile log(folder + QStringLiteral("/server.log"));
        const QString text = log.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(log.readAll()) : QString();
        // A PANIC anywhere fails the start, as does any FATAL line except those mentioning
        // "starting up", which connection attempts during start-up can log.
        bool failed = text.contains(QLatin1String("PANIC:"));
        for (const QString& logLine : text.split(QLatin1Char('\n')))
            failed = failed
                || (logLine.contains(QLatin1String("FATAL:")) && !logLine.contains(QLatin1String("starting up")));
        if (failed || waited.elapsed() > 60000) {
            *why = QStringLiteral("The PostgreSQL server did not start: %1").arg(text.right(2000));
            stop();
            return false;
        }
        QThread::msleep(50);
    }
    // The admin connection stays open for the server's lifetime and is closed first in stop().
    d->admin = PQconnectdb(conninfo.constData());
    if (PQstatus(d->admin) != CONNECTION_OK) {
        *why = QStringLiteral("Cannot connect to the test server: %1").arg(QString::fromUtf8(PQerrorMessage(d->admin)));
        stop();
        return false;
    }
    // The template every test's database is copied from: the program's own set-up of a server.
    try {
        // Built once per server; every createDatabase() afterwards copies it.
        admin(QStringLiteral("CREATE DATABASE %1").arg(QLatin1String(kTemplate)));
        auto db = connect(QString::fromLatin1(kTemplate));
        // Set-up errors arrive as DbError and become the failure reason, with its description and
        // number.
        initializePostgresHospital(*db, HospitalSetup {});
    } catch (const DbError& e) {
        *why = QStringLiteral("Cannot set up the hospital template on the test server: %1 (%2)")
                   .arg(e.description())
                   .arg(e.number());
        stop();
        return false;
    }
    return true;
}

// Order: close the admin connection, close the pipe so the watcher shuts the server down, wait for
// the watcher, then drop Impl and its folder.
void PostgresServer::stop()
{
    if (!d)
        return;
    if (d->admin) {
        PQfinish(d->admin);
        d->admin = nullptr;
    }
    if (d->pipeWrite >= 0) {
        ::close(d->pipeWrite);
        d->pipeWrite = -1;
    }
    if (d->watcher > 0) {
        // The watcher stops the server; should that take too long, the server goes by its pid.
        QElapsedTimer waited;
        waited.start();
        int status = 0;
        // waitpid returns 0 while the watcher runs; the loop checks every 20 ms for up to 30
        // seconds, and any other return, including an error, ends it.
        while (::waitpid(d->watcher, &status, WNOHANG) == 0) {
            if (waited.elapsed() > 30000) {
                QFile pidFile(d->dir.path() + QStringLiteral("/data/postmaster.pid"));
                if (pidFile.open(QIODevice::ReadOnly)) {
                    // The first line of postmaster.pid holds the server's process id; the server
                    // is killed first, then the watcher, which is then reaped.
                    const pid_t server = pid_t(pidFile.readLine().trimmed().toLongLong());
                    if (server > 0)
                        ::kill(server, SIGKILL);
                }
                ::kill(d->watcher, SIGKILL);
                ::waitpid(d->watcher, &status, 0);
                break;
            }
            QThread::msleep(20);
        }
        d->watcher = -1;
    }
    // Destroying QTemporaryDir removes the folder when the script has not already done so.
    d.reset(); // the temporary folder goes with it
}

void PostgresServer::requirePasswords(bool on)
{
    const QString method = on ? QStringLiteral("scram-sha-256") : QStringLiteral("trust");
    QFile hba(d->dir.path() + QStringLiteral("/data/pg_hba.conf"));
    if (!hba.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw DbError(err::Unspecified, QStringLiteral("Cannot write the test server's pg_hba.conf."));
    hba.write(QStringLiteral("local all %1 trust\nhost all %1 127.0.0.1/32 trust\nlocal all all %2\n"
                             "host all all 127.0.0.1/32 %2\n")
                  .arg(QLatin1String(kUser), method)
                  .toUtf8());
    hba.close();
    // pg_reload_conf() only signals the server; the pause below gives it time to read the file
    // again.
    admin(QStringLiteral("SELECT pg_reload_conf()"));
    // The server reads the file again when its main process gets the signal.
    QThread::msleep(500);
}

// Runs one statement through PQexec; only a command or row result counts as success, and the error
// text is copied out before PQclear frees the result, then thrown as a DbError.
void PostgresServer::admin(const QString& sql)
{
    PGresult* r = PQexec(d->admin, sql.toUtf8().constData());
    const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
    const QString message = QString::fromUtf8(PQresultErrorMessage(r));
    PQclear(r);
    if (!ok)
        throw DbError(err::Unspecified, message);
}

QString PostgresServer::createDatabase()
{
    // Names run kinmora_test_1, kinmora_test_2 and so on for each server object; a dropped name is
    // never used again.
    const QString name = QStringLiteral("kinmora_test_%1").arg(++m_nextDatabase);
    // FILE_COPY copies the template's files directly instead of logging each copied block to the
    // write-ahead log.
    admin(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 STRATEGY FILE_COPY").arg(name, QLatin1String(kTemplate)));
    return name;
}

void PostgresServer::dropDatabase(const QString& name)
{
    // IF EXISTS lets a name be dropped twice, and WITH (FORCE) ends any session still connected to
    // it.
    admin(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(name));
}

PostgresLogon PostgresServer::logon(const QString& database) const
{
    PostgresLogon logon;
    logon.host = d->dir.path();
    // The socket folder and port match the conninfo start() polled.
    logon.port = d->tcpPort > 0 ? d->tcpPort : kPort;
    logon.database = database;
    logon.user = QString::fromLatin1(kUser);
    // The log-on never asks for TLS, the TLS server's included.
    logon.sslMode = QStringLiteral("disable");
    return logon;
}

std::unique_ptr<PostgresConnection> PostgresServer::connect(const QString& database) const
{
    auto c = PostgresConnection::open(logon(database));
    c->setClockFromWorkstation(true); // the tests fix the workstation's clock
    return c;
}

} // namespace kinmora::test
