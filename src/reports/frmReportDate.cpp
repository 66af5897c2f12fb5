/*
 * A modal dialog with two calendar pickers for the first and last date of a range. Both pickers
 * display the form shortDateFormat gives. Ok stores both dates as texts in that same form and
 * accepts. Cancel, or a bare Esc, clears both texts and rejects, so empty texts tell the caller
 * the range was declined.
 */
#include "reports/frmReportDate.h"

#include "ui/SingleInstance.h"
#include "ui/Twips.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>

namespace kinmora {

frmReportDate& frmReportDate::instance()
{
    // Gives back the dialog that singleInstance keeps for this type, made with no parent, so every
    // caller shares one set of pickers and one pair of texts.
    return *singleInstance<frmReportDate>(nullptr);
}

QString frmReportDate::shortDateFormat()
{
    return shortDateFormat(QLocale::system());
}

QString frmReportDate::shortDateFormat(const QLocale& locale)
{
    // The workstation's short date form, but never with a two-digit year: "12/13/26" would be read
    // back as 1926 by anyone who reads the dates.
    QString format = locale.dateFormat(QLocale::ShortFormat);
    // Each run of y's, whatever its length, becomes four y's: "M/d/yy" gives "M/d/yyyy". The
    // pattern is static, so it is compiled only once.
    static const QRegularExpression years(QStringLiteral("y+"));
    format.replace(years, QStringLiteral("yyyy"));
    // A form with no year in it at all, such as "dd.MM", gets "/yyyy" added and becomes
    // "dd.MM/yyyy".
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
    // The pickers start on the date their definitions carry; afterwards they keep the last choice.
    const QDate initial(2009, 10, 6);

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
    const QString format = shortDateFormat();
    // The texts are written in the same locale form the pickers display, not in a fixed form, so
    // callers must read them in that form.
    m_startDate = dtStartDate->date().toString(format);
    m_endDate = dtEndDate->date().toString(format);
    accept();
}

void frmReportDate::cmdExit_Click()
{
    // Both texts are cleared so that callers can recognise a cancelled range by its empty texts.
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
