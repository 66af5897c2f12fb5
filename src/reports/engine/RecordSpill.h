#pragma once

#include "data/Connection.h"

#include <QByteArray>
#include <QStringList>
#include <QTemporaryFile>
#include <QVariantList>
#include <memory>

namespace kinmora::report {

// The records of a report, read once from the database and kept on disk in the order they came,
// so that a report drawn page by page reads them back from here instead of running its statement
// a second time: the pages show one reading of the data, and the database's pages are read once.
//
// The file lies in the folder it is given (the temporary folder by default; a PDF's own folder
// keeps it off a temporary folder held in memory), readable by its owner only, and leaves the
// folder as soon as it is open where the system allows (it is gone with the process, even one that
// crashes); elsewhere it is removed when the spill goes. It holds each value as the database gave it.
class RecordSpill
{
public:
    RecordSpill();
    ~RecordSpill();
    RecordSpill(const RecordSpill&) = delete;
    RecordSpill& operator=(const RecordSpill&) = delete;

    // False when no file could be made in `folder` (empty: the temporary folder): then nothing
    // can be kept.
    bool open(const QString& folder = {});
    // Keeps one more record. False once a write has failed: the spill is then of no use.
    bool append(const QVariantList& record);
    // Writes what is still buffered. False when a write failed.
    bool finish();
    int count() const { return m_count; }

    // The records from the first, in order, `columns` named as the statement named them. Appending
    // ends with the first reader; a new reader starts again from the first record, and the reader
    // before it must not be used any more. The spill outlives its readers.
    std::unique_ptr<RowCursor> read(const QStringList& columns);

private:
    class Reader;
    QTemporaryFile m_file;
    QByteArray m_buffer; // encoded records not written yet
    int m_count = 0;
    bool m_ok = false;
};

} // namespace kinmora::report
