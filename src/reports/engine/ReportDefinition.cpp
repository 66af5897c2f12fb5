/*
 * Reads and writes the JSON form of a report definition. fromJson parses the text, checks the
 * "format" marker, then fills the page, tables, parameters, groups and sections in that order,
 * throwing DbError reporterr::BadFile through bad() at the first value it cannot accept. toJson
 * writes the same keys back and leaves out values that read back the same when absent. Enum values
 * travel as names through small name tables that both directions share. Groups are read before
 * sections because each group section's level is checked against how many groups were read.
 */
#include "reports/engine/ReportDefinition.h"

#include "data/DbError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace kinmora::report {

namespace {

// Pairs an enum value with its JSON name; the tables below are searched front to back in both
// directions.
template <typename E> struct Names
{
    E value;
    const char* name;
};

constexpr Names<SectionKind> kSectionKinds[] = {
    { SectionKind::ReportHeader, "reportHeader" },
    { SectionKind::PageHeader, "pageHeader" },
    { SectionKind::GroupHeader, "groupHeader" },
    { SectionKind::Details, "details" },
    { SectionKind::GroupFooter, "groupFooter" },
    { SectionKind::PageFooter, "pageFooter" },
    { SectionKind::ReportFooter, "reportFooter" },
};
constexpr Names<ItemKind> kItemKinds[] = {
    { ItemKind::Text, "text" },
    { ItemKind::Field, "field" },
    { ItemKind::Special, "special" },
    { ItemKind::Summary, "summary" },
    { ItemKind::Line, "line" },
    { ItemKind::Box, "box" },
    { ItemKind::Picture, "picture" },
};
constexpr Names<SpecialField> kSpecials[] = {
    { SpecialField::PageNumber, "pageNumber" },
    { SpecialField::TotalPageCount, "totalPageCount" },
    { SpecialField::PageNofM, "pageNofM" },
    { SpecialField::PrintDate, "printDate" },
    { SpecialField::PrintTime, "printTime" },
    { SpecialField::PrintDateTime, "printDateTime" },
    { SpecialField::RecordCount, "recordCount" },
    { SpecialField::GroupValue, "groupValue" },
    { SpecialField::RecordNumber, "recordNumber" },
};
constexpr Names<SummaryFunction> kSummaries[] = {
    { SummaryFunction::Count, "count" },
    { SummaryFunction::Sum, "sum" },
    { SummaryFunction::DistinctCount, "distinctCount" },
};
constexpr Names<ParameterType> kParameterTypes[] = {
    { ParameterType::String, "string" },
    { ParameterType::Number, "number" },
    { ParameterType::Date, "date" },
    { ParameterType::Boolean, "boolean" },
};

// Never returns, so callers use it in place of a return value; the message shows "(in memory)"
// when the caller gave no origin.
[[noreturn]] void bad(const QString& origin, const QString& what)
{
    throw DbError(reporterr::BadFile,
        QStringLiteral("The report file %1 cannot be read: %2.")
            .arg(origin.isEmpty() ? QStringLiteral("(in memory)") : origin, what));
}

// A missing or null value gives the fallback. Any other value is taken as text and compared
// without regard to case, so "Details" and "details" both match. A value that is not a string
// becomes empty text, matches no name and throws as unknown.
template <typename E, size_t N>
E fromName(const Names<E> (&table)[N], const QJsonValue& v, E fallback, const QString& origin, const char* what)
{
    if (v.isUndefined() || v.isNull())
        return fallback;
    const QString s = v.toString();
    for (const auto& n : table) {
        if (s.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0)
            return n.value;
    }
    bad(origin, QStringLiteral("unknown %1 \"%2\"").arg(QLatin1String(what), s));
}

// Gives an empty string for a value the table lacks.
template <typename E, size_t N> QString toName(const Names<E> (&table)[N], E value)
{
    for (const auto& n : table) {
        if (n.value == value)
            return QLatin1String(n.name);
    }
    return {};
}

// Only the exact lower-case words "right" and "center" are recognised; anything else, including a
// missing key, aligns left. Vertical centring is always added.
Qt::Alignment alignmentFrom(const QString& s)
{
    Qt::Alignment a = Qt::AlignVCenter;
    if (s == QLatin1String("right"))
        return a | Qt::AlignRight;
    if (s == QLatin1String("center"))
        return a | Qt::AlignHCenter;
    return a | Qt::AlignLeft;
}

// Right wins when both horizontal bits are set; an alignment with neither bit, such as justified,
// is written as "left".
QString alignmentName(Qt::Alignment a)
{
    if (a & Qt::AlignRight)
        return QStringLiteral("right");
    if (a & Qt::AlignHCenter)
        return QStringLiteral("center");
    return QStringLiteral("left");
}

// Missing numbers take defaults: left and top 0, width 1440, height 240, line width 15, font size
// 9. "special" and "function" are read for every kind, so an unknown name there throws even on an
// item that does not use it.
ReportItem itemFrom(const QJsonObject& o, const QString& origin)
{
    ReportItem it;
    it.kind = fromName(kItemKinds, o.value(QLatin1String("kind")), ItemKind::Text, origin, "item kind");
    it.name = o.value(QLatin1String("name")).toString();
    it.left = o.value(QLatin1String("left")).toInt();
    it.top = o.value(QLatin1String("top")).toInt();
    it.width = o.value(QLatin1String("width")).toInt(1440);
    it.height = o.value(QLatin1String("height")).toInt(240);
    it.text = o.value(QLatin1String("text")).toString();
    // For field and summary items the "field" key, when present, overrides "text". A field item
    // left with no name throws, while a summary item may stay empty.
    if (it.kind == ItemKind::Field || it.kind == ItemKind::Summary) {
        if (o.contains(QLatin1String("field")))
            it.text = o.value(QLatin1String("field")).toString();
        if (it.kind == ItemKind::Field && it.text.isEmpty())
            bad(origin, QStringLiteral("a field item names no field"));
    }
    it.special
        = fromName(kSpecials, o.value(QLatin1String("special")), SpecialField::PageNumber, origin, "special field");
    it.summary = fromName(kSummaries, o.value(QLatin1String("function")), SummaryFunction::Count, origin, "summary");
    // Any scope other than exactly "group" counts as the whole report.
    it.summaryOverGroup = o.value(QLatin1String("scope")).toString() == QLatin1String("group");
    const QJsonObject f = o.value(QLatin1String("font")).toObject();
    it.font.family = f.value(QLatin1String("family")).toString(QStringLiteral("Arial"));
    it.font.pointSize = f.value(QLatin1String("size")).toDouble(9);
    it.font.bold = f.value(QLatin1String("bold")).toBool();
    it.font.italic = f.value(QLatin1String("italic")).toBool();
    it.font.underline = f.value(QLatin1String("underline")).toBool();
    it.alignment = alignmentFrom(o.value(QLatin1String("align")).toString());
    it.format = o.value(QLatin1String("format")).toString();
    it.lineWidth = o.value(QLatin1String("lineWidth")).toInt(15);
    // minSize is read from the font object, not from the item.
    it.minPointSize = f.value(QLatin1String("minSize")).toDouble(0);
    // Values below 1 are raised to 1, so 0 or -3 both give one line.
    it.maxLines = std::max(1, o.value(QLatin1String("maxLines")).toInt(1));
    // The colour is set only when the key exists; a name QColor cannot parse gives an invalid
    // colour, not an error.
    if (o.contains(QLatin1String("color")))
        it.color = QColor(o.value(QLatin1String("color")).toString());
    if (o.contains(QLatin1String("fill")))
        it.fill = QColor(o.value(QLatin1String("fill")).toString());
    it.picture = QByteArray::fromBase64(o.value(QLatin1String("picture")).toString().toLatin1());
    return it;
}

// Mirrors itemFrom, skipping values that read back unchanged when absent: empty name, text and
// format, false font flags, a minimum size of 0, one line, black colour, an invalid fill and an
// empty picture.
QJsonObject itemTo(const ReportItem& it)
{
    QJsonObject o;
    o.insert(QLatin1String("kind"), toName(kItemKinds, it.kind));
    if (!it.name.isEmpty())
        o.insert(QLatin1String("name"), it.name);
    o.insert(QLatin1String("left"), it.left);
    o.insert(QLatin1String("top"), it.top);
    o.insert(QLatin1String("width"), it.width);
    o.insert(QLatin1String("height"), it.height);
    // Text goes under "field" for field and summary items, the key itemFrom prefers for those
    // kinds.
    if (!it.text.isEmpty())
        o.insert(
            it.kind == ItemKind::Field || it.kind == ItemKind::Summary ? QLatin1String("field") : QLatin1String("text"),
            it.text);
    if (it.kind == ItemKind::Special)
        o.insert(QLatin1String("special"), toName(kSpecials, it.special));
    if (it.kind == ItemKind::Summary) {
        o.insert(QLatin1String("function"), toName(kSummaries, it.summary));
        o.insert(QLatin1String("scope"), it.summaryOverGroup ? QStringLiteral("group") : QStringLiteral("report"));
    }
    QJsonObject f;
    f.insert(QLatin1String("family"), it.font.family);
    f.insert(QLatin1String("size"), it.font.pointSize);
    if (it.font.bold)
        f.insert(QLatin1String("bold"), true);
    if (it.font.italic)
        f.insert(QLatin1String("italic"), true);
    if (it.font.underline)
        f.insert(QLatin1String("underline"), true);
    if (it.minPointSize > 0)
        f.insert(QLatin1String("minSize"), it.minPointSize);
    o.insert(QLatin1String("font"), f);
    if (it.maxLines > 1)
        o.insert(QLatin1String("maxLines"), it.maxLines);
    o.insert(QLatin1String("align"), alignmentName(it.alignment));
    if (!it.format.isEmpty())
        o.insert(QLatin1String("format"), it.format);
    // Other kinds omit the line width and read back the default of 15.
    if (it.kind == ItemKind::Line || it.kind == ItemKind::Box)
        o.insert(QLatin1String("lineWidth"), it.lineWidth);
    if (it.color != QColor(Qt::black))
        o.insert(QLatin1String("color"), it.color.name());
    if (it.fill.isValid())
        o.insert(QLatin1String("fill"), it.fill.name());
    if (!it.picture.isEmpty())
        o.insert(QLatin1String("picture"), QString::fromLatin1(it.picture.toBase64()));
    return o;
}

} // namespace

// Throws on the first problem it finds, so the order of the checks below decides which message the
// user sees.
ReportDefinition ReportDefinition::fromJson(const QByteArray& json, const QString& origin)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    // The message carries Qt's parse error text and the character offset where parsing stopped.
    if (error.error != QJsonParseError::NoError)
        bad(origin, QStringLiteral("%1 at character %2").arg(error.errorString()).arg(error.offset));
    if (!doc.isObject())
        bad(origin, QStringLiteral("it is not a report definition"));
    const QJsonObject root = doc.object();
    if (root.value(QLatin1String("format")).toString() != QLatin1String("kinmora-report"))
        bad(origin, QStringLiteral("it is not a report definition"));

    ReportDefinition d;
    d.name = root.value(QLatin1String("name")).toString();
    const QJsonObject props = root.value(QLatin1String("properties")).toObject();
    // Property values that are not strings become empty text.
    for (auto it = props.begin(); it != props.end(); ++it)
        d.textProperties.insert(it.key(), it.value().toString());

    const QJsonObject page = root.value(QLatin1String("page")).toObject();
    d.page.sizeMm = QSizeF(
        page.value(QLatin1String("widthMm")).toDouble(215.9), page.value(QLatin1String("heightMm")).toDouble(279.4));
    d.page.landscape = page.value(QLatin1String("orientation")).toString() == QLatin1String("landscape");
    const QJsonArray margins = page.value(QLatin1String("marginsMm")).toArray();
    // Margins are taken only when exactly four are given, in the order left, top, right, bottom.
    // Any other count keeps the margins a default PageDefinition has.
    if (margins.size() == 4) {
        d.page.marginLeftMm = margins[0].toDouble();
        d.page.marginTopMm = margins[1].toDouble();
        d.page.marginRightMm = margins[2].toDouble();
        d.page.marginBottomMm = margins[3].toDouble();
    }
    // Only an explicit zero or negative size reaches this, since missing sizes take the defaults
    // above; for example "widthMm": 0 throws.
    if (d.page.sizeMm.width() <= 0 || d.page.sizeMm.height() <= 0)
        bad(origin, QStringLiteral("the page has no size"));

    // Only the location is required; the alias, server, database and user may be empty. A password
    // is never read from the file.
    for (const QJsonValue& v : root.value(QLatin1String("tables")).toArray()) {
        const QJsonObject o = v.toObject();
        TableDefinition t;
        t.location = o.value(QLatin1String("location")).toString();
        t.alias = o.value(QLatin1String("alias")).toString();
        t.server = o.value(QLatin1String("server")).toString();
        t.database = o.value(QLatin1String("database")).toString();
        t.user = o.value(QLatin1String("user")).toString();
        if (t.location.isEmpty())
            bad(origin, QStringLiteral("a table has no location"));
        d.tables.append(t);
    }
    for (const QJsonValue& v : root.value(QLatin1String("parameters")).toArray()) {
        const QJsonObject o = v.toObject();
        ParameterDefinition p;
        p.name = o.value(QLatin1String("name")).toString();
        p.type = fromName(
            kParameterTypes, o.value(QLatin1String("type")), ParameterType::String, origin, "parameter type");
        p.prompt = o.value(QLatin1String("prompt")).toString();
        if (p.name.isEmpty())
            bad(origin, QStringLiteral("a parameter field has no name"));
        d.parameters.append(p);
    }
    // Read before the sections so the group level check below has the number of groups.
    for (const QJsonValue& v : root.value(QLatin1String("groups")).toArray()) {
        const QJsonObject o = v.toObject();
        GroupDefinition g { o.value(QLatin1String("field")).toString(), o.value(QLatin1String("label")).toString() };
        if (g.field.isEmpty())
            bad(origin, QStringLiteral("a group names no field"));
        d.groups.append(g);
    }

    // n counts every section, named or not, so an unnamed third section becomes "Section3" even
    // when the first two carry their own names. These are the names that section format hooks use.
    int n = 0;
    for (const QJsonValue& v : root.value(QLatin1String("sections")).toArray()) {
        const QJsonObject o = v.toObject();
        ReportSection s;
        ++n;
        s.name = o.value(QLatin1String("name")).toString(QStringLiteral("Section%1").arg(n));
        s.kind = fromName(kSectionKinds, o.value(QLatin1String("kind")), SectionKind::Details, origin, "section kind");
        s.height = o.value(QLatin1String("height")).toInt(300);
        s.groupLevel = o.value(QLatin1String("group")).toInt(0);
        s.suppress = o.value(QLatin1String("suppress")).toBool();
        s.newPageAfter = o.value(QLatin1String("newPageAfter")).toBool();
        // Group levels count from 0. With two groups only 0 and 1 are accepted. A level on any
        // other kind of section is kept without a check.
        if ((s.kind == SectionKind::GroupHeader || s.kind == SectionKind::GroupFooter)
            && (s.groupLevel < 0 || s.groupLevel >= d.groups.size()))
            bad(origin, QStringLiteral("section %1 refers to a group the report lacks").arg(s.name));
        if (s.height < 0)
            bad(origin, QStringLiteral("section %1 has a negative height").arg(s.name));
        for (const QJsonValue& iv : o.value(QLatin1String("items")).toArray())
            s.items.append(itemFrom(iv.toObject(), origin));
        d.sections.append(s);
    }
    return d;
}

// Writes the "format" marker that fromJson requires, so its output reads back through fromJson.
QByteArray ReportDefinition::toJson() const
{
    QJsonObject root;
    root.insert(QLatin1String("format"), QStringLiteral("kinmora-report"));
    root.insert(QLatin1String("name"), name);
    QJsonObject props;
    for (auto it = textProperties.begin(); it != textProperties.end(); ++it)
        props.insert(it.key(), it.value());
    root.insert(QLatin1String("properties"), props);
    QJsonObject pageObj;
    pageObj.insert(QLatin1String("widthMm"), page.sizeMm.width());
    pageObj.insert(QLatin1String("heightMm"), page.sizeMm.height());
    pageObj.insert(
        QLatin1String("orientation"), page.landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
    // The margins are always written as four numbers, in the order fromJson expects.
    pageObj.insert(QLatin1String("marginsMm"),
        QJsonArray { page.marginLeftMm, page.marginTopMm, page.marginRightMm, page.marginBottomMm });
    root.insert(QLatin1String("page"), pageObj);
    QJsonArray tablesArr;
    for (const TableDefinition& t : tables) {
        QJsonObject o;
        o.insert(QLatin1String("alias"), t.alias);
        o.insert(QLatin1String("location"), t.location);
        // Empty logon parts are left out; fromJson reads a missing key as empty text.
        if (!t.server.isEmpty())
            o.insert(QLatin1String("server"), t.server);
        if (!t.database.isEmpty())
            o.insert(QLatin1String("database"), t.database);
        if (!t.user.isEmpty())
            o.insert(QLatin1String("user"), t.user);
        tablesArr.append(o);
    }
    root.insert(QLatin1String("tables"), tablesArr);
    QJsonArray paramsArr;
    for (const ParameterDefinition& p : parameters) {
        QJsonObject o;
        o.insert(QLatin1String("name"), p.name);
        o.insert(QLatin1String("type"), toName(kParameterTypes, p.type));
        if (!p.prompt.isEmpty())
            o.insert(QLatin1String("prompt"), p.prompt);
        paramsArr.append(o);
    }
    root.insert(QLatin1String("parameters"), paramsArr);
    QJsonArray groupsArr;
    for (const GroupDefinition& g : groups) {
        QJsonObject o { { QLatin1String("field"), g.field } };
        if (!g.label.isEmpty())
            o.insert(QLatin1String("label"), g.label);
        groupsArr.append(o);
    }
    root.insert(QLatin1String("groups"), groupsArr);
    QJsonArray sectionsArr;
    for (const ReportSection& s : sections) {
        QJsonObject o;
        o.insert(QLatin1String("name"), s.name);
        o.insert(QLatin1String("kind"), toName(kSectionKinds, s.kind));
        o.insert(QLatin1String("height"), s.height);
        // The group level is written only for group sections; any other section reads back with
        // level 0.
        if (s.kind == SectionKind::GroupHeader || s.kind == SectionKind::GroupFooter)
            o.insert(QLatin1String("group"), s.groupLevel);
        if (s.suppress)
            o.insert(QLatin1String("suppress"), true);
        if (s.newPageAfter)
            o.insert(QLatin1String("newPageAfter"), true);
        QJsonArray items;
        for (const ReportItem& it : s.items)
            items.append(itemTo(it));
        o.insert(QLatin1String("items"), items);
        sectionsArr.append(o);
    }
    root.insert(QLatin1String("sections"), sectionsArr);
    // The result is written as indented JSON text.
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

} // namespace kinmora::report
