#include "search/CardIssue.h"

#include "app/MessageBox.h"
#include "app/Twips.h"
#include "app/modRuvendo.h"
#include "data/DbError.h"
#include "data/Statement.h"
#include "data/rules/DataEntryRules.h"
#include "search/RecordsetModel.h"
#include "search/frmCardViewer.h"

#include <QApplication>
#include <QHeaderView>
#include <QTableView>

namespace kinmora::modRuvendo {

namespace {

IPatientClass& patientClass()
{
    if (!PatientClass)
        throw DbError(err::InvalidArgument, QStringLiteral("The patient finder component is not available."));
    return *PatientClass;
}

// Restores the normal cursor however the card window ends.
struct WaitCursor
{
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

bool CheckNameSpelling(QString& name, bool valueIfEmpty, bool lastName)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty())
        return valueIfEmpty;
    if (rules::hasSuffixMark(name)) {
        MessageBox::show(QStringLiteral("Please enter labels like Jr, Sr, II, VI or the like in the patient's "
                                        "firstname..."),
            MessageBox::Icon::Critical, MessageBox::Buttons::Ok, QStringLiteral("Kinmora"));
        return false;
    }
    const Statement check = Statement::call(QStringLiteral("Patient_Data..sp_Adm_ValidateLastName")).text(trimmed);
    Recordset known = patientClass().ExecuteCommand(check.toText());
    const bool found = known.isOpen() && !known.eof();
    known.close();
    if (found)
        return true;
    const QString kind = lastName ? QStringLiteral("last name") : QStringLiteral("middle name");
    const MessageBox::Answer answer = MessageBox::show(QStringLiteral("The ") + kind + QStringLiteral(" '") + trimmed
            + QStringLiteral("' may not be spelled correctly. Select the 'Yes' botton if correct or 'No' botton if "
                             "not..."),
        MessageBox::Icon::Critical, MessageBox::Buttons::YesNo, QStringLiteral("Kinmora"));
    return answer == MessageBox::Answer::Yes;
}

void UpperCaseKey(qint16& keyAscii)
{
    if (keyAscii == 0)
        return;
    const QChar upper = QChar(char16_t(keyAscii)).toUpper();
    keyAscii = qint16(upper.unicode());
}

void OpenCardWindow(const QString& hospNum, QWidget* parent)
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

void PostCardIssue(const StockCardValues& values)
{
    Statement statement = Statement::call(QStringLiteral("Inventory.dbo.Drug_AddStockCard"));
    for (size_t i = 0; i < values.size(); ++i)
        statement.text(values[i], i == 0 ? QStringLiteral(" ") : QStringLiteral(","));
    Recordset result = sqlconnection().open(statement);
    if (result.isOpen())
        result.close();
}

StockCardValues CardIssueValues(
    const QString& hospNum, const QString& idNum, const QString& today, const QString& employeeCode)
{
    const QString zero = QStringLiteral("0");
    const QString one = QStringLiteral("1");
    return StockCardValues {
        QStringLiteral("CS"), hospNum, idNum, QStringLiteral("422"), today, // 1-5
        QStringLiteral("ID"), idNum, one, zero, zero, // 6-10
        employeeCode, QStringLiteral("PRN"), QString(), QStringLiteral("D"), employeeCode, // 11-15
        QStringLiteral("249"), QStringLiteral("249"), QStringLiteral("OPD"), QString(), QString(), // 16-20
        QStringLiteral("I"), zero, one, QString(), zero, // 21-25
        QString(), QString(), QString(), one, zero, // 26-30
        QString(), QString(), QString(), // 31-33
    };
}

void FormatGrid(QTableView* grid, RecordsetModel* model)
{
    // Seven centred captions, then eight columns: the last one has no caption.
    const QString format
        = QStringLiteral("^Lastname |^Firstname |^Middlename |^Hospital # |^Birthdate |^Age |^Address ");
    QStringList captions;
    for (QString caption : format.split(QLatin1Char('|'))) {
        if (caption.startsWith(QLatin1Char('^')) || caption.startsWith(QLatin1Char('<'))
            || caption.startsWith(QLatin1Char('>')))
            caption.remove(0, 1);
        captions << caption.trimmed();
    }
    model->clear();
    model->setHeader(captions, 8);
    if (grid->model() != model)
        grid->setModel(model);
    grid->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    grid->horizontalHeader()->setFixedHeight(twipsToPixels(300));
    SizeGridColumns(grid);
}

void SizeGridColumns(QTableView* grid)
{
    const int widths[] = { 2000, 2000, 2000, 900, 1000, 450, 4000 };
    for (int c = 0; c < int(std::size(widths)); ++c)
        grid->setColumnWidth(c, twipsToPixels(widths[c]));
}

} // namespace kinmora::modRuvendo
