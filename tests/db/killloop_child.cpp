// Writes registrations and stock cards to a hospital database for ever, each registration
// followed by its stock card in one transaction, and prints each registration's hospital
// number once it is committed. tst_killloop kills it with SIGKILL at random moments.
#include "data/EmbeddedOpener.h"
#include "data/Statement.h"

#include <QCoreApplication>
#include <cstdio>

using namespace kinmora;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2)
        return 2;
    auto db = EmbeddedOpener::openFile(QString::fromLocal8Bit(argv[1]));
    for (int i = 0;; ++i) {
        QString hospNum;
        {
            TransactionGuard tx(*db);
            const Recordset r = db->open(Statement::call("PATIENT_DATA..sp_Card_RegisterNewHospNum")
                                             .text("")
                                             .text(QStringLiteral("KILLED%1").arg(i))
                                             .text("ANA"));
            hospNum = r.text("HospNum");
            Statement card = Statement::call("Inventory.dbo.Drug_AddStockCard").text("CS").text(hospNum);
            for (int v = 3; v <= 33; ++v)
                card.text(QString::number(v));
            db->execute(card);
            tx.commit();
        }
        std::printf("%s\n", hospNum.toUtf8().constData());
        std::fflush(stdout);
    }
}
