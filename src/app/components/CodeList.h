#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace kinmora {

// One code list as the look-up shows it: the code column first, then its descriptions.
struct CodeList
{
    QString title;
    QStringList headers;
    QList<QStringList> rows;
};

} // namespace kinmora
