#pragma once

#include <QString>
#include <functional>
#include <optional>

// An embedded hospital database belongs on the workstation's own disk: SQLite's WAL journal needs
// shared memory that a network filesystem does not give, and a file shared through a network
// folder can be damaged by failures that are neither frequent nor repeatable. Many desks share a
// PostgreSQL server instead.
namespace kinmora::localdisk {

// The filesystem type (statfs f_type) of the disk that holds PATH; nullopt when it cannot be read.
using TypeReader = std::function<std::optional<quint64>(const QString& path)>;
// Tests hand in a reader of their own; empty: statfs.
void setTypeReader(TypeReader reader);

// The kind of network filesystem a type is ("NFS", "SMB/CIFS", "FUSE (sshfs and the like)"...),
// "" for a local disk.
QString networkFilesystemName(quint64 type);

// Throws DbError 50001, saying why and naming the server road, when the hospital database at PATH
// (or the folder it would be created in) lives on a network filesystem. A type that cannot be
// read is let through: the opening itself then says what is wrong.
void requireLocalDisk(const QString& path);

} // namespace kinmora::localdisk
