#include "search/frmCardViewer.h"

#include "data/Clock.h"
#include "data/DbError.h"
#include "data/Statement.h"
#include "data/modRuvendo.h"
#include "reports/ReportOpening.h"
#include "reports/ReportViewer.h"
#include "reports/engine/Report.h"
#include "search/CardIssue.h"
#include "ui/FirstShow.h"
#include "ui/WaitCursor.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>

namespace kinmora {

namespace {

void Section1_Format(report::Report& card)
{
    report::PictureObject* picture = card.pictureObject(QLatin1String(frmCardViewer::BarcodePicture));
    if (!picture)
        throw DbError(report::reporterr::NoSuchItem, QStringLiteral("The card report has no barcode picture."));
    picture->loadPicture(QCoreApplication::applicationDirPath() + QStringLiteral("/barcode.bmp"));
}

ICurrentUser& currentUser()
{
    if (!modRuvendo::CurrentUser)
        throw DbError(3709, QStringLiteral("Nobody is signed on."));
    return *modRuvendo::CurrentUser;
}

} // namespace

frmCardViewer::frmCardViewer(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmCardViewer"));
    loadOnFirstShow(this, [this] { Form_Load(); });
    setWindowTitle(QStringLiteral("Brisolt"));
    setSizeGripEnabled(true);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);

    m_cmdPrint = new QPushButton(QStringLiteral("Print"), this);
    m_cmdPrint->setObjectName(QStringLiteral("cmdPrint"));
    m_cmdPrint->setAutoDefault(false);
    connect(m_cmdPrint, &QPushButton::clicked, this, [this] { cmdPrint_Click(); });

    m_viewer = new ReportViewer(this);
    m_viewer->setObjectName(QStringLiteral("CRViewer1"));

    // Opens maximized; the normal size is the whole screen too, for desktops that do not maximize.
    if (QScreen* screen = QGuiApplication::primaryScreen())
        resize(screen->availableGeometry().size());
    setWindowState(Qt::WindowMaximized);
}

std::shared_ptr<report::Report> frmCardViewer::cardReport()
{
    static std::shared_ptr<report::Report> card;
    if (!card) {
        QFile file(QStringLiteral(":/search/Brisolt.rpt"));
        if (!file.open(QIODevice::ReadOnly))
            throw DbError(
                report::reporterr::FileNotFound, QStringLiteral("The card report is missing from the program."));
        card = report::Report::fromJson(file.readAll(), QStringLiteral("Brisolt"));
        card->setSectionFormat(QStringLiteral("Section1"), Section1_Format);
    }
    return card;
}

void frmCardViewer::Form_Load()
{
    std::shared_ptr<report::Report> card = cardReport();
    report::DatabaseTable& table = card->Tables(1);
    table.setLocation(report::relocate(table.Location(), QStringLiteral("Patient_Data")));
    ICurrentUser& user = currentUser();
    table.SetLogOnInfo(user.ServerName(), QStringLiteral("Patient_Data"), user.userid(), user.serverpassword());
    report::ParameterField& hospNum = card->parameterField(0);
    hospNum.ClearCurrentValueAndRange();
    hospNum.AddCurrentValue(modRuvendo::CardHospNum);
    // The hospital's name heads the card.
    card->setReportTitle(modRuvendo::HospitalName);
    card->setConnectionResolver(modRuvendo::SignedOnConnection());
    {
        WaitCursor wait;
        m_viewer->setReportSource(card);
        m_viewer->setDisplayGroupTree(false);
        m_viewer->ViewReport();
        m_viewer->Zoom(150);
    }
    // Only this window's Print button records a card, so the viewer offers no print of its own.
    m_viewer->setEnableGroupTree(false);
    m_viewer->setEnablePrintButton(false);
    Form_Resize();
}

void frmCardViewer::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    Form_Resize();
}

void frmCardViewer::Form_Resize()
{
    // The button spans the top; the viewer fills the rest, below it, so neither hides the other.
    const int buttonHeight = m_cmdPrint->sizeHint().height();
    m_cmdPrint->setGeometry(0, 0, width(), buttonHeight);
    m_viewer->setGeometry(0, buttonHeight, width(), qMax(0, height() - buttonHeight));
}

void frmCardViewer::cmdPrint_Click()
{
    // A cancelled print dialog prints nothing, so there is no card to record.
    if (!m_viewer->PrintReport())
        return;
    const QString hospNum = modRuvendo::CardHospNum;
    Connection& connection = modRuvendo::sqlconnection();
    QString idNum;
    Recordset id = connection.open(Statement::idNumber(hospNum));
    if (id.recordCount() > 0)
        idNum = id.text(QStringLiteral("idnum"));
    id.close();
    const QString today = QLocale().toString(Clock::today(), QLocale::ShortFormat);
    modRuvendo::PostCardIssue(modRuvendo::CardIssueValues(hospNum, idNum, today, currentUser().EmployeeCode()));
}

} // namespace kinmora
