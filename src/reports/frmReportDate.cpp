#include "reports/frmReportDate.h"

#include "data/Clock.h"
#include "ui/SingleInstance.h"
#include "ui/Twips.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>

namespace kinmora {

frmReportDate& frmReportDate::instance()
{
    return *singleInstance<frmReportDate>(nullptr);
}

QString frmReportDate::shortDateFormat()
{
    return shortDateFormat(QLocale());
}

QString frmReportDate::shortDateFormat(const QLocale& locale)
{
    // The workstation's short date form, but never with a two-digit year ("12/13/26" would be read
    // back as 1926) and with day and month always in two digits: a field of fixed width lets the
    // clerk type "12/01/2026" straight through from its start.
    QString format = locale.dateFormat(QLocale::ShortFormat);
    static const QRegularExpression years(QStringLiteral("y+"));
    static const QRegularExpression months(QStringLiteral("(?<!M)M{1,2}(?!M)"));
    static const QRegularExpression days(QStringLiteral("(?<!d)d{1,2}(?!d)"));
    format.replace(years, QStringLiteral("yyyy"));
    format.replace(months, QStringLiteral("MM"));
    format.replace(days, QStringLiteral("dd"));
    if (!format.contains(QLatin1String("yyyy")))
        format += QStringLiteral("/yyyy");
    return format;
}

frmReportDate::frmReportDate(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmReportDate"));
    setWindowTitle(QStringLiteral("Date Range"));
    setModal(true);
    const QString format = shortDateFormat();
    // Both pickers open at today's date; afterwards they keep the last choice.
    const QDate initial = Clock::today();

    Label1 = new QLabel(QStringLiteral("Start Date"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    placeTwips(Label1, 240, 180, 2400, 255);
    dtStartDate = new QDateEdit(initial, this);
    dtStartDate->setObjectName(QStringLiteral("dtStartDate"));
    dtStartDate->setDisplayFormat(format);
    dtStartDate->setCalendarPopup(true);
    placeTwips(dtStartDate, 240, 450, 2400, 315);
    dtStartDate->installEventFilter(this);
    Label1->setBuddy(dtStartDate);

    Label2 = new QLabel(QStringLiteral("End Date"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    placeTwips(Label2, 240, 900, 2400, 255);
    dtEndDate = new QDateEdit(initial, this);
    dtEndDate->setObjectName(QStringLiteral("dtEndDate"));
    dtEndDate->setDisplayFormat(format);
    dtEndDate->setCalendarPopup(true);
    placeTwips(dtEndDate, 240, 1170, 2400, 315);
    dtEndDate->installEventFilter(this);
    Label2->setBuddy(dtEndDate);

    cmdOk = new QPushButton(QStringLiteral("Ok"), this);
    cmdOk->setObjectName(QStringLiteral("cmdOk"));
    cmdOk->setDefault(true);
    placeTwips(cmdOk, 240, 1680, 1140, 375);
    cmdExit = new QPushButton(QStringLiteral("Cancel"), this);
    cmdExit->setObjectName(QStringLiteral("cmdExit"));
    placeTwips(cmdExit, 1500, 1680, 1140, 375);

    connect(cmdOk, &QPushButton::clicked, this, &frmReportDate::cmdOk_Click);
    connect(cmdExit, &QPushButton::clicked, this, &frmReportDate::cmdExit_Click);
    setFixedSize(twipsToPixels(2880), twipsToPixels(2400));
}

void frmReportDate::cmdOk_Click()
{
    // The report reads the dates as yyyy-mm-dd: the workstation's short form is ambiguous to the
    // database ("12/01/2026" is the 1st of December to one and the 12th of January to another).
    m_startDate = dtStartDate->date().toString(Qt::ISODate);
    m_endDate = dtEndDate->date().toString(Qt::ISODate);
    accept();
}

void frmReportDate::cmdExit_Click()
{
    m_startDate.clear();
    m_endDate.clear();
    reject();
}

bool frmReportDate::eventFilter(QObject* watched, QEvent* event)
{
    auto* picker = qobject_cast<QDateEdit*>(watched);
    if (picker && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        m_typed.clear();
    if (!picker || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Home && key->modifiers() == Qt::NoModifier) {
        m_typed.clear();
        picker->setCurrentSectionIndex(0);
        picker->setSelectedSection(picker->sectionAt(0));
        return true;
    }
    if (typeInto(picker, *key))
        return true;
    m_typed.clear();
    return QDialog::eventFilter(watched, event);
}

bool frmReportDate::typeInto(QDateEdit* picker, const QKeyEvent& key)
{
    // The picker is typed into as a masked date box is: each part is overwritten digit by digit
    // from its start, a full part moves on to the next one, and a separator ends a part early (and
    // is passed over when the part was full). So "12/01/2026" typed from the start is that date in
    // any of the workstation's orders of day, month and year.
    const QString text = key.text();
    if (text.isEmpty() || (key.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)))
        return false;
    const QChar c = text.at(0);
    const int index = picker->currentSectionIndex();
    const int count = picker->sectionCount();
    const auto moveOn = [picker, index, count] {
        const int next = std::min(index + 1, count - 1);
        picker->setCurrentSectionIndex(next);
        picker->setSelectedSection(picker->sectionAt(next));
    };
    if (c.isDigit()) {
        if (m_typedIn != picker || m_typedSection != index)
            m_typed.clear();
        m_typedIn = picker;
        m_typedSection = index;
        m_typed += c;
        const QDateTimeEdit::Section section = picker->sectionAt(index);
        const int value = m_typed.toInt();
        const QDate shown = picker->date();
        int year = shown.year(), month = shown.month(), day = shown.day();
        bool full = false;
        if (section == QDateTimeEdit::YearSection) {
            full = m_typed.size() >= 4;
            if (full)
                year = value;
        } else if (section == QDateTimeEdit::MonthSection) {
            full = m_typed.size() >= 2 || value * 10 > 12;
            if (value >= 1 && value <= 12)
                month = value;
        } else if (section == QDateTimeEdit::DaySection) {
            full = m_typed.size() >= 2 || value * 10 > 31;
            if (value >= 1 && value <= 31)
                day = value;
        } else {
            return false;
        }
        const QDate typed(year, month, std::min(day, QDate(year, month, 1).daysInMonth()));
        if (typed.isValid() && typed >= picker->minimumDate() && typed <= picker->maximumDate())
            picker->setDate(typed);
        if (full) {
            m_typed.clear();
            moveOn();
        } else {
            picker->setCurrentSectionIndex(index);
            picker->setSelectedSection(section);
        }
        return true;
    }
    if (c.isPrint() && !c.isLetterOrNumber() && !c.isSpace()) {
        if (!m_typed.isEmpty()) {
            // A short year ("26") is this century's.
            if (picker->sectionAt(index) == QDateTimeEdit::YearSection && m_typed.size() <= 2) {
                const QDate shown = picker->date();
                const int year = 2000 + m_typed.toInt();
                picker->setDate(
                    QDate(year, shown.month(), std::min(shown.day(), QDate(year, shown.month(), 1).daysInMonth())));
            }
            m_typed.clear();
            moveOn();
        }
        return true;
    }
    return false;
}

void frmReportDate::keyPressEvent(QKeyEvent* event)
{
    // Esc presses Cancel; the close box only closes (the dates keep their last values).
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        cmdExit->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace kinmora
