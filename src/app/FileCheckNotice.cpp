#include "app/FileCheckNotice.h"

#include "data/AuditedConnection.h"
#include "data/DbError.h"
#include "data/EmbeddedConnection.h"
#include "data/FileCheck.h"
#include "data/modRuvendo.h"
#include "ui/MessageBox.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace kinmora {

namespace {

EmbeddedConnection* signedOnDatabase()
{
    try {
        return AuditedConnection::embeddedDatabase(&modRuvendo::sqlconnection());
    } catch (const DbError&) {
        return nullptr; // signed off meanwhile
    }
}

void checkFinished(FileCheck::State state)
{
    EmbeddedConnection* db = signedOnDatabase();
    if (!db)
        return;
    if (state == FileCheck::State::Damaged) {
        MessageBox::show(db->damagedText(), MessageBox::Icon::Critical, MessageBox::Buttons::Ok,
            QString::fromLatin1(MessageBox::AppTitle));
        return;
    }
    try {
        db->runDeferred();
    } catch (const DbError&) {
        // Busy: the kept rows go in with the next statement instead.
    }
}

} // namespace

void followFileCheck()
{
    EmbeddedConnection* db = signedOnDatabase();
    if (!db || !QCoreApplication::instance())
        return;
    // Called in the check's thread: the answer is handled in the program's own.
    db->fileCheck().whenFinished([](FileCheck::State state, const QString&) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [state] { checkFinished(state); }, Qt::QueuedConnection);
    });
}

} // namespace kinmora
