#pragma once

#include "ui/GridFormat.h"

#include <QObject>
#include <QString>

class QComboBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QStandardItemModel;
class QTableView;
class QWidget;

namespace kinmora {

class ControlSet;
class FocusValidation;
class MaskedDateBox;

// The family members of the applicant on the "Family Members" tab: the editor that takes one
// member at a time and the grid gridExtensionList that holds the list. The list lives only in the
// grid until the application is saved. Rows are counted from 0 below the header; the last row is
// always the empty insertion row.
class FamilyMemberList : public QObject
{
    Q_OBJECT
public:
    // Columns of a row.
    enum Column { LastName, FirstName, MiddleName, BirthDate, Address, Relationship, Gender, Age, ColumnCount };

    FamilyMemberList(const ControlSet& controls, FocusValidation& validation, QWidget* window);

    static const GridFormat& gridFormat();
    // The message of Edit (and of a save) while the editor holds a member not yet added.
    static QString addMemberFirstMessage();

    // The header and one empty row.
    void Initialize_Grid();
    // The stored list of SelectedHospNum, then the empty row.
    void FamilyMembersGrid();

    void cboRelation_Click();
    void cmdAdd_Click();
    void cmdEdit_Click();
    void cmdDelete_Click();
    void gridExtensionList_DblClick();
    bool txtExBirthdate_Validate();

    // The relation list set by the program, its preset run as a clerk's choice would run it.
    void selectRelation(int index);
    // Empty boxes, "  /  /    ", "- Please Select -" and the male option.
    void clearEditor();

    int rowCount() const;
    QString text(int row, int column) const;
    // A row counts as a family member when its last name is not blank.
    bool isMember(int row) const;
    // The row Edit and Delete work on: the grid's current row (the first when none was clicked).
    int currentRow() const;
    void setCurrentRow(int row);

    // True while the editor holds a last name (a member taken out by Edit, or typed in and not yet
    // added).
    bool editorHoldsMember() const;
    // Says addMemberFirstMessage(), puts the focus on Add and returns true while the editor holds
    // a member; returns false otherwise.
    bool refuseWhileEditorHoldsMember();

    QStandardItemModel* model() const { return m_model; }

private:
    void appendEmptyRow();
    void removeRow(int row);

    QWidget* m_window;
    QLineEdit* m_lastName;
    QLineEdit* m_firstName;
    QLineEdit* m_midName;
    MaskedDateBox* m_birthDate;
    QLineEdit* m_address;
    QComboBox* m_relation;
    QRadioButton* m_male;
    QRadioButton* m_female;
    QLineEdit* m_age;
    QRadioButton* m_applicantMale;
    QPushButton* m_add;
    QPushButton* m_edit;
    QPushButton* m_delete;
    QTableView* m_grid;
    QStandardItemModel* m_model;
};

} // namespace kinmora
