#include "data/StatementParser.h"

#include "data/DbError.h"

#include <QRegularExpression>

namespace kinmora {

namespace {

[[noreturn]] void syntaxError(const QString& near)
{
    throw DbError(err::SyntaxError, QStringLiteral("Incorrect syntax near '%1'.").arg(near));
}

// The literal group: a quoted text with doubled apostrophes inside. Possessive runs: a text of
// any length is one step of the engine per apostrophe, not one per character (which ran out of
// the matcher's stack on long values and made the statement fail to parse).
const QString kLiteral = QStringLiteral(R"('((?:[^']++|'')*+)')");
const QString kObject = QStringLiteral(R"(([A-Za-z_][A-Za-z0-9_]*(?:\.[A-Za-z0-9_]*){0,2}))");

QString unquote(const QString& inner)
{
    QString v = inner;
    v.replace(QLatin1String("''"), QLatin1String("'"));
    return v;
}

struct Shape
{
    Statement::Query query;
    QRegularExpression re;
    QString objectName; // the object the shape must name (any case, any database spelling)
};

QRegularExpression shapeRe(const QString& pattern)
{
    return QRegularExpression(
        QStringLiteral("^\\s*") + pattern + QStringLiteral("\\s*;?\\s*$"), QRegularExpression::CaseInsensitiveOption);
}

const QList<Shape>& shapes()
{
    static const QList<Shape> list = {
        { Statement::Query::HospitalInfo,
            shapeRe(QStringLiteral(R"(select\s+\*\s*,\s*getdate\s*\(\s*\)\s+as\s+curdate\s+from\s+)") + kObject),
            QStringLiteral("tbHospitalInfo") },
        { Statement::Query::CardNumber,
            shapeRe(QStringLiteral(R"(select\s+isnull\s*\(\s*cardnumber\s*,\s*''\s*\)\s+as\s+cardnumber\s+from\s+)")
                + kObject + QStringLiteral(R"(\s+where\s+hospnum\s*=\s*)") + kLiteral),
            QStringLiteral("tbMaster") },
        { Statement::Query::GiveCardNumber,
            shapeRe(QStringLiteral(R"(update\s+)") + kObject
                + QStringLiteral(R"(\s+set\s+cardnumber\s*=\s*hospnum\s+where\s+hospnum\s*=\s*)") + kLiteral),
            QStringLiteral("tbMaster") },
        { Statement::Query::IdNumber,
            shapeRe(QStringLiteral(R"(select\s+)") + kObject + QStringLiteral(R"(\s*\(\s*)") + kLiteral
                + QStringLiteral(R"(\s*\)\s+as\s+idnum)")),
            QStringLiteral("fn_GetIDNum") },
        { Statement::Query::HospNumByNames,
            shapeRe(QStringLiteral(R"(select\s+hospnum\s+from\s+)") + kObject
                + QStringLiteral(R"(\s+where\s+lastname\s*=\s*)") + kLiteral
                + QStringLiteral(R"(\s+and\s+firstname\s*=\s*)") + kLiteral
                + QStringLiteral(R"(\s+and\s+middlename\s*=\s*)") + kLiteral),
            QStringLiteral("tbMaster") },
    };
    return list;
}

Statement parseQuery(const QString& text, bool* matched)
{
    *matched = false;
    for (const Shape& shape : shapes()) {
        const QRegularExpressionMatch m = shape.re.match(text);
        if (!m.hasMatch())
            continue;
        QString db, owner, name;
        if (!Statement::splitObjectName(m.captured(1), &db, &owner, &name))
            syntaxError(m.captured(1));
        if (name.compare(shape.objectName, Qt::CaseInsensitive) != 0)
            continue;
        QStringList values;
        for (int i = 2; i <= m.lastCapturedIndex(); ++i)
            values << unquote(m.captured(i));
        *matched = true;
        return Statement::plain(shape.query, m.captured(1), values);
    }
    return {};
}

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n');
}

// The object a call names, after the blanks that open the text; I moves past it.
QString readObjectName(const QString& text, int& i)
{
    const int n = text.size();
    while (i < n && isBlank(text[i]))
        ++i;
    const int start = i;
    while (i < n
        && (text[i].isLetterOrNumber() || text[i] == QLatin1Char('_') || text[i] == QLatin1Char('.')
            || text[i] == QLatin1Char('#') || text[i] == QLatin1Char('@') || text[i] == QLatin1Char('$')))
        ++i;
    return text.mid(start, i - start);
}

// A quoted literal at text[i] ('' inside it is one quote); I moves past its closing quote.
QString readQuoted(const QString& text, int& i)
{
    const int n = text.size();
    QString value;
    ++i;
    while (i < n) {
        if (text[i] == QLatin1Char('\'')) {
            if (i + 1 < n && text[i + 1] == QLatin1Char('\'')) {
                value += QLatin1Char('\'');
                i += 2;
                continue;
            }
            ++i;
            return value;
        }
        value += text[i++];
    }
    throw DbError(
        err::UnclosedQuotation, QStringLiteral("Unclosed quotation mark after the character string '%1'.").arg(value));
}

// A whole number at text[i], its sign included; I moves past it. A sign alone is no number.
QString readNumber(const QString& text, int& i)
{
    const int n = text.size();
    const int b = i;
    ++i;
    while (i < n && text[i].isDigit())
        ++i;
    const QString number = text.mid(b, i - b);
    if (number == QLatin1String("-") || number == QLatin1String("+"))
        syntaxError(number);
    return number;
}

} // namespace

Statement StatementParser::parse(const QString& text)
{
    bool matched = false;
    Statement query = parseQuery(text, &matched);
    if (matched)
        return query;

    const int n = text.size();
    int i = 0;
    const QString object = readObjectName(text, i);
    if (object.isEmpty())
        syntaxError(text.trimmed().left(20));
    QString db, owner, name;
    if (!Statement::splitObjectName(object, &db, &owner, &name))
        syntaxError(object);
    Statement s = Statement::call(object);

    // Arguments: blank-separated from the name, comma-separated between each other.
    int blanksStart = i;
    while (i < n && isBlank(text[i]))
        ++i;
    if (i < n && i == blanksStart && text[i] != QLatin1Char(';'))
        syntaxError(text.mid(i, 10));
    auto atEnd = [&]() {
        int j = i;
        while (j < n && isBlank(text[j]))
            ++j;
        if (j < n && text[j] == QLatin1Char(';'))
            ++j;
        while (j < n && isBlank(text[j]))
            ++j;
        return j >= n;
    };
    if (atEnd())
        return s;

    QString separator = QStringLiteral(" ");
    for (;;) {
        // One argument: a literal, a number, or nothing before the next comma.
        Argument a;
        a.separator = separator;
        if (i < n && text[i] == QLatin1Char('\'')) {
            a.kind = Argument::Kind::Text;
            a.value = readQuoted(text, i);
        } else if (i < n && (text[i].isDigit() || text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
            a.kind = Argument::Kind::Number;
            a.value = readNumber(text, i);
        } else {
            a.kind = Argument::Kind::Empty;
        }
        // After the argument: blanks, then a comma, or the end.
        int sepStart = i;
        while (i < n && isBlank(text[i]))
            ++i;
        if (i < n && text[i] == QLatin1Char(',')) {
            s.add(a);
            ++i;
            int afterComma = i;
            while (i < n && isBlank(text[i]))
                ++i;
            separator = text.mid(sepStart, afterComma - sepStart).trimmed() + text.mid(afterComma, i - afterComma);
            continue;
        }
        if (atEnd()) {
            if (a.kind == Argument::Kind::Empty && s.arguments().isEmpty())
                return s;
            s.add(a);
            return s;
        }
        syntaxError(text.mid(i, 20).section(QLatin1Char(' '), 0, 0));
    }
}

} // namespace kinmora
