// One workstation of the many-desk tests: opens the hospital database (a file, or a
// postgresql:// URL with the user in PGUSER), says "ready", waits for "go" on its standard input,
// then registers COUNT patients through the registration's own transaction, named
// LAST / FIRST0..FIRST{COUNT-1}, born 07/04/1985, and prints one line for each: "R NUMBER" when
// it registered the patient, "A NUMBER" when the patient was registered already.
#include "data/Connection.h"
#include "data/DbError.h"
#include "data/EmbeddedOpener.h"
#include "data/PostgresConnection.h"
#include "registration/PatientRegistration.h"

#include <QCoreApplication>
#include <cstdio>
#include <iostream>
#include <string>

using namespace kinmora;

namespace {

std::unique_ptr<Connection> openDatabase(const QString& where)
{
    if (!where.startsWith(QLatin1String("postgresql://")))
        return EmbeddedOpener::openFile(where);
    PostgresLogon logon = PostgresLogon::fromUrl(where);
    logon.user = qEnvironmentVariable("PGUSER");
    return PostgresConnection::open(logon);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 5) {
        std::fprintf(stderr, "usage: manydesks_child DATABASE COUNT LAST FIRST\n");
        return 2;
    }
    try {
        const auto db = openDatabase(QString::fromLocal8Bit(argv[1]));
        const int count = QByteArray(argv[2]).toInt();
        std::printf("ready\n");
        std::fflush(stdout);
        std::string line;
        if (!std::getline(std::cin, line) || line != "go")
            return 3;
        NewPatient p;
        p.lastName = QString::fromLocal8Bit(argv[3]);
        p.birthDate = QStringLiteral("07/04/1985");
        p.gender = QStringLiteral("F");
        p.zipCode = QStringLiteral("1600");
        for (int i = 0; i < count; ++i) {
            p.firstName = QString::fromLocal8Bit(argv[4]) + QString::number(i);
            const registration::Outcome o = registration::registerPatient(*db, p);
            std::printf("%c %s\n", o.registered ? 'R' : 'A', o.hospNum.toUtf8().constData());
        }
        std::fflush(stdout);
    } catch (const DbError& e) {
        std::fprintf(stderr, "Msg %d: %s\n", e.number(), e.description().toUtf8().constData());
        return 1;
    }
    return 0;
}
