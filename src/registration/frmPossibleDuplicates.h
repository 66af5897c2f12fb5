#pragma once

#include "data/Recordset.h"

#include <QDialog>

class QPushButton;
class QTableView;

namespace kinmora {

class RecordsetModel;

// "Is this the same patient?": before a new patient is registered, the patients already in the
// master file who may be the same person (name, birth date, hospital number, address), with
// "Register anyway" and "Cancel". Cancel (and Esc, and the close box) registers nothing.
class frmPossibleDuplicates : public QDialog
{
    Q_OBJECT
public:
    frmPossibleDuplicates(const Recordset& matches, QWidget* parent = nullptr);

    // Shows the list modally; true when the clerk chose "Register anyway".
    static bool confirm(QWidget* parent, const Recordset& matches);

    QTableView* gridMatches() const { return m_grid; }
    QPushButton* cmdRegisterAnyway() const { return m_registerAnyway; }
    QPushButton* cmdCancel() const { return m_cancel; }

private:
    QTableView* m_grid = nullptr;
    RecordsetModel* m_model = nullptr;
    QPushButton* m_registerAnyway = nullptr;
    QPushButton* m_cancel = nullptr;
    int m_grow = 0; // pixels the window grew to show long names whole
};

} // namespace kinmora
