#include "reports/engine/RecordSpill.h"

#include "data/DbError.h"
#include "reports/engine/ReportDefinition.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstring>

namespace kinmora::report {

namespace {

// Written in blocks of this size, read back in blocks of at least this size.
constexpr qsizetype kBlock = 256 * 1024;

// How a value is kept: the types the databases give most often in a few bytes, any other through
// QDataStream (which keeps its type and whether it is null).
enum Tag : char {
    Null = 0, // no value at all (SQL NULL as the embedded database gives it)
    LongLong = 1,
    Int = 2,
    Double = 3,
    Text = 4, // UTF-8
    Streamed = 5,
};

template <typename T> void appendRaw(QByteArray& out, T value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

template <typename T> T takeRaw(const char*& p)
{
    T value;
    std::memcpy(&value, p, sizeof value);
    p += sizeof value;
    return value;
}

void appendBytes(QByteArray& out, Tag tag, const QByteArray& bytes)
{
    out.append(tag);
    appendRaw(out, quint32(bytes.size()));
    out.append(bytes);
}

void appendStreamed(QByteArray& out, const QVariant& v)
{
    QByteArray streamed;
    QDataStream stream(&streamed, QIODevice::WriteOnly);
    stream << v;
    appendBytes(out, Streamed, streamed);
}

void appendValue(QByteArray& out, const QVariant& v)
{
    if (!v.isValid()) {
        out.append(Null);
        return;
    }
    // A null of a type (a NULL date column) keeps its type and its nullness.
    if (v.isNull()) {
        appendStreamed(out, v);
        return;
    }
    switch (v.typeId()) {
    case QMetaType::LongLong:
        out.append(LongLong);
        appendRaw(out, v.toLongLong());
        return;
    case QMetaType::Int:
        out.append(Int);
        appendRaw(out, v.toInt());
        return;
    case QMetaType::Double:
        out.append(Double);
        appendRaw(out, v.toDouble());
        return;
    case QMetaType::QString: {
        // A text that UTF-8 cannot carry as it is (a lone surrogate), or a null text, goes whole.
        const QString s = v.toString();
        if (!s.isNull() && QStringView(s).isValidUtf16()) {
            appendBytes(out, Text, s.toUtf8());
            return;
        }
        break;
    }
    default:
        break;
    }
    appendStreamed(out, v);
}

DbError unreadable(const QString& why)
{
    return DbError(reporterr::Incomplete,
        QStringLiteral("The records of the report could not be read back from the temporary folder (%1): write it "
                       "again.")
            .arg(why));
}

} // namespace

// Hands the spilled records out again, a block of the file at a time.
class RecordSpill::Reader : public RowCursor
{
public:
    Reader(QTemporaryFile& file, int count, QStringList columns)
        : m_file(file)
        , m_left(count)
        , m_columns(std::move(columns))
    {
        if (!m_file.seek(0))
            throw unreadable(m_file.errorString());
    }

    QStringList columns() const override { return m_columns; }

    bool fetch(int maxRows, QList<QVariantList>& rows) override
    {
        for (int n = 0; n < std::max(1, maxRows) && m_left > 0; ++n, --m_left)
            rows.append(next());
        return m_left > 0;
    }

private:
    // Makes sure `size` bytes are buffered from the current position.
    void need(qsizetype size)
    {
        if (m_buffer.size() - m_pos >= size)
            return;
        m_buffer.remove(0, m_pos);
        m_pos = 0;
        const qsizetype missing = size - m_buffer.size();
        const QByteArray more = m_file.read(std::max(missing, kBlock));
        m_buffer.append(more);
        if (m_buffer.size() < size)
            throw unreadable(more.isEmpty() && m_file.error() == QFileDevice::NoError ? QStringLiteral("it ends early")
                                                                                      : m_file.errorString());
    }

    QVariantList next()
    {
        need(qsizetype(sizeof(quint32)));
        const char* p = m_buffer.constData() + m_pos;
        const auto size = qsizetype(takeRaw<quint32>(p));
        m_pos += qsizetype(sizeof(quint32));
        need(size);
        p = m_buffer.constData() + m_pos;
        const char* const end = p + size;
        m_pos += size;
        const auto values = takeRaw<quint32>(p);
        QVariantList record;
        record.reserve(values);
        for (quint32 i = 0; i < values && p < end; ++i) {
            const char tag = *p++;
            switch (tag) {
            case Null:
                record.append(QVariant());
                break;
            case LongLong:
                record.append(QVariant(takeRaw<qlonglong>(p)));
                break;
            case Int:
                record.append(QVariant(takeRaw<int>(p)));
                break;
            case Double:
                record.append(QVariant(takeRaw<double>(p)));
                break;
            case Text:
            case Streamed: {
                const auto length = qsizetype(takeRaw<quint32>(p));
                if (tag == Text) {
                    record.append(QVariant(QString::fromUtf8(p, length)));
                } else {
                    QByteArray bytes = QByteArray::fromRawData(p, length);
                    QDataStream stream(&bytes, QIODevice::ReadOnly);
                    QVariant v;
                    stream >> v;
                    record.append(v);
                }
                p += length;
                break;
            }
            default:
                throw unreadable(QStringLiteral("a value of an unknown kind"));
            }
        }
        if (p != end || qsizetype(record.size()) != qsizetype(values))
            throw unreadable(QStringLiteral("a record of the wrong length"));
        return record;
    }

    QTemporaryFile& m_file;
    int m_left;
    QStringList m_columns;
    QByteArray m_buffer;
    qsizetype m_pos = 0;
};

RecordSpill::RecordSpill() = default;

RecordSpill::~RecordSpill() = default;

bool RecordSpill::open(const QString& folder)
{
    // A folder that is not there (TMPDIR naming none) is no reason to write beside the program:
    // then nothing is kept.
    const QString where = folder.isEmpty() ? QDir::tempPath() : folder;
    if (where.isEmpty() || !QFileInfo(where).isDir())
        return false;
    m_file.setFileTemplate(QDir(where).filePath(QStringLiteral("kinmora-report-XXXXXX")));
    m_ok = m_file.open();
    if (!m_ok)
        return false;
    // Gone from the folder at once where an open file can be removed: the records never outlive
    // the process. Where it cannot, the file is removed when the spill goes.
    if (QFile::remove(m_file.fileName()))
        m_file.setAutoRemove(false);
    m_buffer.reserve(kBlock + 4096);
    return true;
}

bool RecordSpill::append(const QVariantList& record)
{
    if (!m_ok)
        return false;
    const qsizetype start = m_buffer.size();
    appendRaw(m_buffer, quint32(0)); // the record's size, filled in below
    appendRaw(m_buffer, quint32(record.size()));
    for (const QVariant& v : record)
        appendValue(m_buffer, v);
    const auto size = quint32(m_buffer.size() - start - qsizetype(sizeof(quint32)));
    std::memcpy(m_buffer.data() + start, &size, sizeof size);
    ++m_count;
    if (m_buffer.size() >= kBlock)
        return finish();
    return true;
}

bool RecordSpill::finish()
{
    if (m_ok && !m_buffer.isEmpty()) {
        m_ok = m_file.write(m_buffer) == m_buffer.size();
        m_buffer.resize(0); // its room is kept for the next block
    }
    m_ok = m_ok && m_file.flush();
    return m_ok;
}

std::unique_ptr<RowCursor> RecordSpill::read(const QStringList& columns)
{
    if (!finish())
        throw unreadable(m_file.errorString());
    return std::make_unique<Reader>(m_file, m_count, columns);
}

} // namespace kinmora::report
