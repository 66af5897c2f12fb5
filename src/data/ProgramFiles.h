#pragma once

#include <QString>
#include <QStringList>

// The files the program reads at run time besides the database: the Reports folder and an optional
// barcode.bmp. In a build folder they sit beside the program; an installed program finds them in
// its share folder (/usr/share/kinmora for /usr/bin/kinmora). A file beside the program wins, so a
// report or picture dropped there overrides the installed one.
namespace kinmora {

// The folders searched, in order: the program's folder, then the installed share folder.
QStringList programFileFolders(const QString& programDir);

// The first existing file of that name in programFileFolders(); empty when there is none. The
// name may be written either way ("\Reports\X.rpt" or "Reports/X.rpt").
QString findProgramFile(const QString& name, const QString& programDir);
QString findProgramFile(const QString& name);

// findProgramFile(), or, when the file is nowhere, where it would be looked for first in the
// layout the program runs from (the share folder of an installation, else beside the program),
// so that an error names a path a maintainer recognises.
QString programFile(const QString& name, const QString& programDir);
QString programFile(const QString& name);

} // namespace kinmora
