#include "data/hospital/HospitalSetup.h"

#include "data/DbError.h"
#include "data/EmbeddedConnection.h"

namespace kinmora {

void initializeHospitalDatabase(EmbeddedConnection& db, const HospitalSetup& setup)
{
    TransactionGuard tx(db);
    db.exec(QStringLiteral("DELETE FROM tbHospitalInfo"));
    db.exec(QStringLiteral("INSERT INTO tbHospitalInfo (Company, Address1, MTSServerName, AdditionalRate) "
                           "VALUES (?1, ?2, ?3, ?4)"),
        { setup.hospitalName, setup.hospitalAddress, setup.applicationServer, setup.additionalRate });
    tx.commit();
}

int importCodeList(EmbeddedConnection&, const QString& kind, const QString&)
{
    throw DbError(err::InvalidArgument, QStringLiteral("Unknown code list '%1'.").arg(kind));
}

} // namespace kinmora
