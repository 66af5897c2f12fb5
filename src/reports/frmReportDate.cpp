#include "reports/frmReportDate.h"

#include "app/Twips.h"
#include "data/Clock.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>

namespace kinmora {

namespace {

frmReportDate* g_instance = nullptr;

void deleteInstance()
{
    delete g_instance;
    g_instance = nullptr;
}

} // namespace

frmReportDate& frmReportDate::instance()
{
    if (!g_instance) {
        g_instance = new frmReportDate;
        qAddPostRoutine(deleteInstance);
    }
    return *g_instance;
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
    Label1->setBuddy(dtStartDate);

    Label2 = new QLabel(QStringLiteral("End Date"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    placeTwips(Label2, 240, 900, 2400, 255);
    dtEndDate = new QDateEdit(initial, this);
    dtEndDate->setObjectName(QStringLiteral("dtEndDate"));
    dtEndDate->setDisplayFormat(format);
    dtEndDate->setCalendarPopup(true);
    placeTwips(dtEndDate, 240, 1170, 2400, 315);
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
