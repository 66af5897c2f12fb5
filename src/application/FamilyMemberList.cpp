/*
 * Runs the application window's family list grid and the editor above it, where members are added,
 * edited and deleted. The grid shows a QStandardItemModel that always ends in one empty row. Add
 * writes the editor into that row and appends a new empty one; Edit copies a row into the editor
 * and removes it; Delete removes a row after asking. While a row is being edited it exists only in
 * the editor. refuseWhileEditorHoldsMember() therefore blocks a second Edit, and the save, while
 * the editor holds a last name. FamilyMembersGrid() refills the model from the database for
 * SelectedHospNum.
 */
#include "application/FamilyMemberList.h"

#include "data/Statement.h"
#include "data/modRuvendo.h"
#include "data/rules/DataEntryRules.h"
#include "ui/Controls.h"
#include "ui/MessageBox.h"
#include "ui/Twips.h"
#include "ui/entry/EntryChecks.h"
#include "ui/entry/FocusValidation.h"
#include "ui/entry/KeyRules.h"
#include "ui/entry/MaskedDateBox.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QTableView>

namespace kinmora {

namespace {

const QString Title = QString::fromLatin1(MessageBox::AppTitle);

void say(QWidget* window, const QString& text, MessageBox::Icon icon)
{
    MessageBox::show(text, icon, MessageBox::Buttons::Ok, Title, window);
}

bool ask(QWidget* window, const QString& text)
{
    // Questions carry the title "Message", not the program's title.
    return MessageBox::show(
               text, MessageBox::Icon::Question, MessageBox::Buttons::YesNo, QStringLiteral("Message"), window)
        == MessageBox::Answer::Yes;
}

} // namespace

// m_applicantMale is the applicant's own sex button, read when a spouse is chosen.
FamilyMemberList::FamilyMemberList(const ControlSet& controls, FocusValidation& validation, QWidget* window)
    : QObject(window)
    , m_window(window)
    , m_lastName(controls.get<QLineEdit>("txtExLastname"))
    , m_firstName(controls.get<QLineEdit>("txtExFirstName"))
    , m_midName(controls.get<QLineEdit>("txtExMidName"))
    , m_birthDate(controls.get<MaskedDateBox>("txtExBirthdate"))
    , m_address(controls.get<QLineEdit>("txtExAddress"))
    , m_relation(controls.get<QComboBox>("cboRelation"))
    , m_male(controls.get<QRadioButton>("optExtensionSex", 0))
    , m_female(controls.get<QRadioButton>("optExtensionSex", 1))
    , m_age(controls.get<QLineEdit>("txtExage"))
    , m_applicantMale(controls.get<QRadioButton>("optSex", 0))
    , m_add(controls.get<QPushButton>("cmdAdd"))
    , m_edit(controls.get<QPushButton>("cmdEdit"))
    , m_delete(controls.get<QPushButton>("cmdDelete"))
    , m_grid(controls.get<QTableView>("gridExtensionList"))
    , m_model(new QStandardItemModel(this))
{
    // A fresh editor starts with "Male" chosen.
    m_male->setChecked(true);
    for (QLineEdit* field : { m_lastName, m_firstName, m_midName, m_address })
        FieldKeyRule::install(field);

    // The view is configured before the model is set.
    configureGrid(m_grid);
    m_grid->setModel(m_model);

    // A choice of the clerk (also the same entry again) and every change by the program.
    connect(m_relation, &QComboBox::activated, this, [this] { cboRelation_Click(); });
    connect(m_add, &QPushButton::clicked, this, [this] { cmdAdd_Click(); });
    connect(m_edit, &QPushButton::clicked, this, [this] { cmdEdit_Click(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { cmdDelete_Click(); });
    connect(m_grid, &QTableView::doubleClicked, this, [this] { gridExtensionList_DblClick(); });
    validation.add(m_birthDate, [this] { return txtExBirthdate_Validate(); });
}

const GridFormat& FamilyMemberList::gridFormat()
{
    // Built once on first use; widths and header height are in twips, with 300 for the header.
    static const GridFormat format {
        QStringLiteral("^Lastname |^Firstname |^Middlename |^Birthdate |^Address |^Relationship |^Gender |^Age "),
        ColumnCount,
        { 1800, 1800, 1800, 1000, 2000, 1200, 650, 450 },
        300,
    };
    return format;
}

QString FamilyMemberList::addMemberFirstMessage()
{
    return QStringLiteral("Please add the family member in the editor to the list first.");
}

void FamilyMemberList::Initialize_Grid()
{
    const GridFormat& format = gridFormat();
    // clear() also drops the header, so columns, captions and alignment are set again after it.
    m_model->clear();
    m_model->setColumnCount(format.columns);
    m_model->setHorizontalHeaderLabels(format.captions());
    for (int c = 0; c < format.columns; ++c)
        m_model->setHeaderData(c, Qt::Horizontal, QVariant(Qt::AlignCenter), Qt::TextAlignmentRole);
    m_grid->horizontalHeader()->setFixedHeight(twipsToPixels(format.headerHeightTwips));
    setColumnWidthsTwips(m_grid, format.widthsTwips);
    // The grid fits its window: the address takes what the other columns leave, so Relationship,
    // Gender and Age are in view without scrolling.
    m_grid->horizontalHeader()->setSectionResizeMode(4, QHeaderView::Stretch);
    // The list starts with only the empty row that Add fills.
    appendEmptyRow();
}

void FamilyMemberList::FamilyMembersGrid()
{
    Recordset rs = modRuvendo::sqlconnection().open(
        Statement::call(QStringLiteral("PATIENT_DATA..sp_Card_GetExtensionList")).text(modRuvendo::SelectedHospNum));
    // Removing the rows keeps the columns and header set by Initialize_Grid.
    m_model->setRowCount(0);
    // The procedure delivers the columns in the grid's order; the header keeps its own titles.
    for (int r = 0; r < rs.recordCount(); ++r) {
        QList<QStandardItem*> cells;
        for (int c = 0; c < ColumnCount; ++c)
            cells << new QStandardItem(c < rs.columnCount() ? rs.value(r, c).toString() : QString());
        m_model->appendRow(cells);
    }
    // The empty row goes last again, so Add keeps a row to write into.
    appendEmptyRow();
    rs.close();
}

void FamilyMemberList::appendEmptyRow()
{
    QList<QStandardItem*> cells;
    for (int c = 0; c < ColumnCount; ++c)
        cells << new QStandardItem(QString());
    m_model->appendRow(cells);
}

void FamilyMemberList::removeRow(int row)
{
    m_model->removeRow(row);
}

int FamilyMemberList::rowCount() const
{
    return m_model->rowCount();
}

QString FamilyMemberList::text(int row, int column) const
{
    const QStandardItem* item = m_model->item(row, column);
    return item ? item->text() : QString();
}

bool FamilyMemberList::isMember(int row) const
{
    // A row counts as a member only when its last name is not blank; the trailing empty row never
    // does.
    return !text(row, LastName).trimmed().isEmpty();
}

int FamilyMemberList::currentRow() const
{
    const QModelIndex current = m_grid->currentIndex();
    // With no current cell, row 0 is used. On an empty list that is the empty row, which Edit and
    // Delete refuse.
    return current.isValid() ? current.row() : 0;
}

void FamilyMemberList::setCurrentRow(int row)
{
    m_grid->setCurrentIndex(m_model->index(row, 0));
}

void FamilyMemberList::selectRelation(int index)
{
    m_relation->setCurrentIndex(index);
    cboRelation_Click();
}

void FamilyMemberList::cboRelation_Click()
{
    // Compared in upper case. For a spouse, the gender is the opposite of the applicant's, so a
    // male applicant's spouse is set female.
    const QString relation = m_relation->currentText().toUpper();
    if (relation == QLatin1String("FATHER"))
        m_male->setChecked(true);
    else if (relation == QLatin1String("MOTHER"))
        m_female->setChecked(true);
    else if (relation == QLatin1String("SPOUSE"))
        (m_applicantMale->isChecked() ? m_female : m_male)->setChecked(true);
}

void FamilyMemberList::cmdAdd_Click()
{
    // The first entry and no selection at all are both refused.
    if (m_relation->currentIndex() <= 0) {
        say(m_window, QStringLiteral("Please select from the Relation List"), MessageBox::Icon::None);
        return;
    }
    const QString relation = m_relation->currentText().trimmed();
    // Here the relation is compared exactly, case included.
    if ((relation == QLatin1String("Father") && m_female->isChecked())
        || (relation == QLatin1String("Mother") && m_male->isChecked())) {
        say(m_window, QStringLiteral("Please check the Relation or Gender of the Family Member you want to add."),
            MessageBox::Icon::Exclamation);
        return;
    }
    // A member has one spouse, one father and one mother; children may be many.
    if (relation == QLatin1String("Mother") || relation == QLatin1String("Father")
        || relation == QLatin1String("Spouse")) {
        // Every row is scanned, and a matching relation in any row refuses the add.
        for (int r = 0; r < rowCount(); ++r) {
            if (text(r, Relationship) == relation) {
                say(m_window,
                    relation
                        + QStringLiteral(" already exist in the list. Please check the Relation and try to add again."),
                    MessageBox::Icon::Exclamation);
                return;
            }
        }
    }

    // The last row is the empty one, whose items exist, so it is filled in place before a new
    // empty row is added.
    const int row = rowCount() - 1;
    // With neither sex button checked, the gender cell stays empty.
    QString gender;
    if (m_male->isChecked())
        gender = QStringLiteral("M");
    else if (m_female->isChecked())
        gender = QStringLiteral("F");
    // The cells follow the column order: last name to age.
    const QString cells[ColumnCount] = {
        m_lastName->text().trimmed(),
        m_firstName->text().trimmed(),
        m_midName->text().trimmed(),
        m_birthDate->maskedText().trimmed(),
        m_address->text().trimmed(),
        relation,
        gender,
        m_age->text().trimmed(),
    };
    for (int c = 0; c < ColumnCount; ++c)
        m_model->item(row, c)->setText(cells[c]);
    setCurrentRow(row);
    appendEmptyRow();
    clearEditor();
}

void FamilyMemberList::clearEditor()
{
    m_lastName->clear();
    m_firstName->clear();
    m_midName->clear();
    m_address->clear();
    m_age->clear();
    m_birthDate->setMaskedText(modRuvendo::EmptyDateText);
    // An empty birth date lets the clerk type the next member's age, as leaving it empty would.
    m_age->setEnabled(true);
    // Entry 0 matches no relation in cboRelation_Click, so the sex buttons stay as they were until
    // male is set below.
    selectRelation(0);
    m_male->setChecked(true);
}

bool FamilyMemberList::editorHoldsMember() const
{
    return !m_lastName->text().trimmed().isEmpty();
}

bool FamilyMemberList::refuseWhileEditorHoldsMember()
{
    if (!editorHoldsMember())
        return false;
    say(m_window, addMemberFirstMessage(), MessageBox::Icon::Exclamation);
    m_add->setFocus(Qt::OtherFocusReason);
    return true;
}

void FamilyMemberList::cmdEdit_Click()
{
    const int row = currentRow();
    // The empty last row, or a blank current row, cannot be edited.
    if (!isMember(row)) {
        say(m_window, QStringLiteral("No item to edit."), MessageBox::Icon::Exclamation);
        return;
    }
    // The row leaves the list while it is edited: a second one taken out now would lose the first.
    if (refuseWhileEditorHoldsMember())
        return;
    const QString question = QStringLiteral("Do you want to edit item %1, %2 %3?")
                                 .arg(text(row, LastName), text(row, FirstName), text(row, MiddleName));
    if (!ask(m_window, question)) {
        m_edit->setFocus(Qt::OtherFocusReason);
        return;
    }
    m_lastName->setText(text(row, LastName));
    m_firstName->setText(text(row, FirstName));
    m_midName->setText(text(row, MiddleName));
    // A birth date that does not parse leaves the date box empty instead of holding the stored
    // text.
    const QDate birth = rules::parseDate(text(row, BirthDate));
    m_birthDate->setMaskedText(birth.isValid() ? birth.toString(QStringLiteral("MM/dd/yyyy")) : QString());
    m_address->setText(text(row, Address));
    // A relation the list does not hold (stored by another program) leaves "- Please Select -": Add
    // then asks for one before the member goes back into the list.
    const int relation = m_relation->findText(text(row, Relationship), Qt::MatchExactly);
    // findText gives -1 for a relation not in the list.
    selectRelation(relation > 0 ? relation : 0);
    (text(row, Gender) == QLatin1String("F") ? m_female : m_male)->setChecked(true);
    m_age->setText(text(row, Age));
    // The row is removed only after every cell has been copied into the editor.
    removeRow(row);
}

void FamilyMemberList::gridExtensionList_DblClick()
{
    cmdEdit_Click();
}

void FamilyMemberList::cmdDelete_Click()
{
    const int row = currentRow();
    if (!isMember(row)) {
        say(m_window, QStringLiteral("No item to delete."), MessageBox::Icon::Exclamation);
        return;
    }
    // Declining puts the focus back on Delete; the row stays.
    if (ask(m_window, QStringLiteral("Do you want to delete item %1?").arg(text(row, LastName))))
        removeRow(row);
    else
        m_delete->setFocus(Qt::OtherFocusReason);
}

bool FamilyMemberList::txtExBirthdate_Validate()
{
    return checkBirthDate(m_birthDate, m_birthDate->maskedText(), m_age);
}

} // namespace kinmora
