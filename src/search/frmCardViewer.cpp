#include "search/frmCardViewer.h"

#include "data/AuditTrail.h"
#include "data/AuditedConnection.h"
#include "data/CardPrints.h"
#include "data/Clock.h"
#include "data/DbError.h"
#include "data/EmbeddedConnection.h"
#include "data/ProgramFiles.h"
#include "data/Statement.h"
#include "data/modRuvendo.h"
#include "reports/ReportOpening.h"
#include "reports/ReportViewer.h"
#include "reports/engine/Barcode.h"
#include "reports/engine/Report.h"
#include "search/CardIssue.h"
#include "ui/BusyWait.h"
#include "ui/FirstShow.h"
#include "ui/MessageBox.h"
#include "ui/StatementProgressDialog.h"
#include "ui/WaitCursor.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <optional>

namespace kinmora {

namespace {

// A hospital that prints its own barcode picture keeps it: a barcode.bmp beside the program (or in
// the installed share folder) is shown instead of the drawn barcode. Empty when there is none.
QString hospitalBarcodePicture()
{
    return findProgramFile(QStringLiteral("barcode.bmp"));
}

// The size of the card's barcode picture in dots of a 300 dpi printer, the resolution desk
// scanners are made for.
QSize barcodeDots(const report::Report& card)
{
    for (const report::ReportSection& section : card.definition().sections)
        for (const report::ReportItem& item : section.items)
            if (item.name == QLatin1String(frmCardViewer::BarcodePicture))
                return QSize(item.width * 300 / 1440, item.height * 300 / 1440);
    return {};
}

void Section1_Format(report::Report& card)
{
    report::PictureObject* picture = card.pictureObject(QLatin1String(frmCardViewer::BarcodePicture));
    if (!picture)
        throw DbError(report::reporterr::NoSuchItem, QStringLiteral("The card report has no barcode picture."));
    const QString own = hospitalBarcodePicture();
    if (!own.isEmpty()) {
        picture->loadPicture(own);
        return;
    }
    picture->setPicture(
        report::code128Image(card.textProperty(QLatin1String(frmCardViewer::CardNumberProperty)), barcodeDots(card)));
}

ICurrentUser& currentUser()
{
    if (!modRuvendo::CurrentUser)
        throw DbError(err::ConnectionUnusable, QStringLiteral("Nobody is signed on."));
    return *modRuvendo::CurrentUser;
}

// The database's answers that are no fault of the program: another writer held the ledger longer
// than the database waits (1205, the server's 1222, the statement's own time-out), or the database
// lacks the ledger's procedure. Either way the card is not printed.
bool databaseBusy(const DbError& e)
{
    return busy::isAnswer(e.number());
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
    // The hospital's name heads the card; the barcode carries the card number.
    card->setReportTitle(modRuvendo::HospitalName);
    card->setConnectionResolver(modRuvendo::SignedOnConnection());
    const QString number = cardNumber(modRuvendo::CardHospNum);
    card->setTextProperty(QLatin1String(CardNumberProperty), number);
    m_viewer->setDocumentName(QStringLiteral("Card ") + number);
    {
        WaitCursor wait;
        m_viewer->setReportSource(card);
        m_viewer->setDisplayGroupTree(false);
        m_viewer->ViewReport();
        m_viewer->Zoom(150);
    }
    // Only this window's Print button records a card, so the viewer offers no print of its own,
    // nor an export: a card written to a file would be a card outside the ledger.
    m_viewer->setEnableGroupTree(false);
    m_viewer->setEnablePrintButton(false);
    m_viewer->setEnableExportButton(false);
    Form_Resize();
}

QString frmCardViewer::cardNumber(const QString& hospNum)
{
    // The card-number rule gives a patient without a card his hospital number before the card
    // window opens; a patient still without one is carded by that number all the same.
    Recordset card = modRuvendo::sqlconnection().open(Statement::cardNumber(hospNum));
    const QString number = card.eof() ? QString() : card.text(QStringLiteral("CardNumber")).trimmed();
    card.close();
    return number.isEmpty() ? hospNum : number;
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
    Connection& connection = modRuvendo::sqlconnection();
    EmbeddedConnection* files = connection.embeddedFiles();
    if (!files) {
        printInOneTransaction(connection);
        return;
    }
    // On the embedded database the two files do not commit as one: the print goes through the
    // intent row of CardPrints.h. Its transaction is taken once the clerk has accepted the print
    // dialog, before anything is printed, so a busy database prints nothing.
    const QString hospNum = modRuvendo::CardHospNum;
    modRuvendo::StockCardValues values;
    std::optional<qint64> intent;
    bool printed = false;
    try {
        printed = m_viewer->PrintReport([&] {
            // A wait for another workstation's write shows the progress window; its Cancel prints nothing.
            StatementProgressDialog progress(this, connection, busy::WaitingText);
            values = cardValues(connection);
            const QStringList list(values.begin(), values.end());
            intent = cardprint::begin(connection, *files, hospNum, list,
                { currentUser().userid(), currentUser().EmployeeCode(), audit::workstationName() },
                m_viewer->lastOutputFile());
        });
    } catch (const DbError& e) {
        if (intent)
            cardprint::abandon(*files, *intent);
        if (!databaseBusy(e))
            throw;
        MessageBox::show(QStringLiteral("The card was not printed. %1").arg(busy::message(e)),
            MessageBox::Icon::Exclamation, MessageBox::Buttons::Ok, QStringLiteral("Kinmora"), this);
        return;
    }
    if (!intent)
        return;
    if (!printed) {
        cardprint::abandon(*files, *intent);
        return;
    }
    auto* audited = dynamic_cast<AuditedConnection*>(&connection);
    cardprint::complete(
        connection, *files, *intent, [&] { modRuvendo::PostCardIssue(values); }, audited && audited->records());
}

// The server road: the server commits both databases as one, so the ledger row is written in a
// transaction that stays open while the card prints and is kept once it has: a busy database
// prints nothing, and a print that fails or is stopped leaves no row.
void frmCardViewer::printInOneTransaction(Connection& connection)
{
    std::optional<TransactionGuard> ledger;
    bool printed = false;
    try {
        printed = m_viewer->PrintReport([&] {
            // A wait for another workstation's write shows the progress window; its Cancel prints nothing.
            StatementProgressDialog progress(this, connection, busy::WaitingText);
            ledger.emplace(connection);
            modRuvendo::PostCardIssue(cardValues(connection));
        });
    } catch (const DbError& e) {
        if (!databaseBusy(e))
            throw;
        ledger.reset();
        MessageBox::show(QStringLiteral("The card was not printed. %1").arg(busy::message(e)),
            MessageBox::Icon::Exclamation, MessageBox::Buttons::Ok, QStringLiteral("Kinmora"), this);
        return;
    }
    if (!printed || !ledger)
        return;
    ledger->commit();
    connection.recordEvent(audit::event::Print, QStringLiteral("Patient card"), modRuvendo::CardHospNum);
}

std::array<QString, 33> frmCardViewer::cardValues(Connection& connection)
{
    const QString hospNum = modRuvendo::CardHospNum;
    QString idNum;
    Recordset id = connection.open(Statement::idNumber(hospNum));
    if (id.recordCount() > 0)
        idNum = id.text(QStringLiteral("idnum"));
    id.close();
    return modRuvendo::CardIssueValues(hospNum, idNum, Clock::today(), currentUser().EmployeeCode());
}

void modRuvendo::OpenCardWindow(const QString& hospNum, QWidget* parent)
{
    struct ClearCard
    {
        ~ClearCard() { CardHospNum.clear(); }
    } clearCard;
    {
        WaitCursor wait;
        CardHospNum = hospNum;
    }
    frmCardViewer viewer(parent);
    viewer.exec();
}

} // namespace kinmora
