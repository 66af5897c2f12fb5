/*
 * Answers whether the ODBC driver manager lists a driver under the given name, walking its driver
 * list once through a short-lived environment handle that is freed before returning; if no
 * environment can be allocated the answer is false.
 */
#pragma once

#include <QString>
#include <sql.h>
#include <sqlext.h>

// Whether unixODBC has a driver registered under `name` (e.g. "FreeTDS", "SQLite3").
inline bool driverRegistered(const QString& name)
{
    SQLHENV env = nullptr;
    if (SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env) != SQL_SUCCESS)
        return false;
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    bool found = false;
    SQLCHAR description[256];
    SQLCHAR attributes[1024];
    SQLSMALLINT dl = 0, al = 0;
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    while (SQL_SUCCEEDED(
        SQLDrivers(env, direction, description, sizeof description, &dl, attributes, sizeof attributes, &al))) {
        direction = SQL_FETCH_NEXT;
        // Names must match exactly, case included, and the walk goes on to the end of the list
        // even after a match.
        if (QString::fromUtf8(reinterpret_cast<const char*>(description)) == name)
            found = true;
    }
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return found;
}
