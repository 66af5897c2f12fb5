#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

namespace kinmora {

// The embedded database's stored procedures. Each is one SQL file in db/procedures, carried in
// the program as a resource, with a header that names its database and parameters:
//
//   -- @database PATIENT_DATA          (or Inventory; PATIENT_DATA when absent)
//   -- @param HospNum                  (required)
//   -- @param Option = '0'             (optional, with a default: a quoted text, a number or NULL)
//   -- @access write                   (what a call does to the hospital's data, below)
//
// The body is one or more SQLite statements that refer to the parameters as @HospNum. The rows of
// the last statement that returns columns are the procedure's result.
struct Procedure
{
    struct Parameter
    {
        QString name;
        bool hasDefault = false;
        QVariant defaultValue; // null for NULL
    };
    // What a call does, as its file declares it: the audit trail records a write as "write" (with
    // its values, in the write's own transaction) and a view of one patient's record or service
    // history as "view"; a look-up (searches, lists, reports, checks) is not recorded. A file
    // without the line is a look-up (accessDeclared false), which the catalogue's test refuses for
    // the program's own procedures.
    enum class Access { Lookup, View, Write };
    QString name; // as the file names it, e.g. sp_Card_MasterSearch
    QString database; // "patient_data" or "inventory"
    QList<Parameter> parameters;
    QString sql;
    Access access = Access::Lookup;
    bool accessDeclared = false;
};

class ProcedureCatalog
{
public:
    // The procedures carried in the program (resource folder :/db/procedures).
    static const ProcedureCatalog& builtIn();

    // Reads every *.sql file of a folder (tests use their own small folders).
    static ProcedureCatalog fromDirectory(const QString& directory);
    static Procedure parse(const QString& name, const QString& text);

    void add(const Procedure& procedure) { m_procedures.insert(procedure.name.toLower(), procedure); }
    // Names compare without regard to letter case, as on the hospital's server.
    const Procedure* find(const QString& name) const;
    QStringList names() const;

private:
    QHash<QString, Procedure> m_procedures;
};

} // namespace kinmora
