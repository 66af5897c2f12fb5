/*
 * A modal dialog that looks up one patient and shows that patient's confinements and outpatient
 * services through ServiceHistoryGrids. The control table is built first, then the grids inside
 * Frame6(0), then the signals, the tab order and the key filtering; Form_Load then empties the
 * grids. Search opens the master search as a picker and reads the chosen number back from
 * modRuvendo::SelectedHospNum. It fills the name box and both grids only when the patient's
 * information comes back.
 */
#include "history/frmConfinementInfo.h"

#include "data/Connection.h"
#include "data/Statement.h"
#include "data/modRuvendo.h"
#include "history/ServiceHistoryGrids.h"
#include "ui/BusyWait.h"
#include "ui/Controls.h"
#include "ui/Twips.h"
#include "ui/WindowOpeners.h"
#include "ui/entry/KeyRules.h"

#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QTableView>

namespace kinmora {

namespace {

using C = ControlDef;

// The controls around the grids: left, top, width, height in twips within their frame.
const ControlDef kControls[] = {
    { C::Frame, "fraHosp", -1, "", 180, 180, 9300, 615 },
    { C::Label, "lblHospNum", -1, "Hospital #", 120, 240, 0, 0, "fraHosp" },
    { C::TextBox, "txtPatient", 0, "", 1110, 180, 1785, 315, "fraHosp" },
    { C::Label, "lblPrimary", 1, "Name", 3240, 225, 0, 0, "fraHosp" },
    { C::TextBox, "txtPatient", 1, "", 3930, 180, 5145, 315, "fraHosp", C::ReadOnly },
    { C::Button, "cmdMainSearch", -1, "S&earch", 9615, 180, 1275, 360 },
    { C::Button, "cmdCancel", -1, "&Cancel", 9615, 540, 1275, 360 },
    { C::Frame, "Frame6", 0, "", 180, 900, 10695, 6225 },
    { C::Label, "Label2", -1, "In-Patient Services", 210, 180, 0, 0, "Frame6(0)", C::Bold },
    { C::Label, "Label1", -1, "Out-Patient Services", 240, 3000, 0, 0, "Frame6(0)", C::Bold },
    { C::Label, "Label3", -1, "Total Amount", 7440, 5880, 0, 0, "Frame6(0)" },
};

bool isEnter(const QKeyEvent* e)
{
    // Enter with Shift still counts; Enter with Control, Alt or Meta does not.
    return (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

} // namespace

frmConfinementInfo::frmConfinementInfo(QWidget* parent)
    : QDialog(parent)
    , m_controls(std::make_unique<ControlSet>(this))
{
    setObjectName(QStringLiteral("frmConfinementInfo"));
    setWindowTitle(QStringLiteral("In and Out-Patient Services"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowCloseButtonHint);
    buildControls();
    // Form_Load needs m_history, which buildControls creates.
    Form_Load();
}

frmConfinementInfo::~frmConfinementInfo() = default;

void frmConfinementInfo::open(QWidget* parent)
{
    // Shown modally on the stack: exec returns when the dialog closes, and the window is destroyed
    // when open returns.
    frmConfinementInfo window(parent);
    window.txtPatient(0)->setFocus(Qt::OtherFocusReason);
    window.exec();
}

void frmConfinementInfo::buildControls()
{
    setFixedSize(twipsToPixels(11040), twipsToPixels(7365));
    setFont(QFont(QStringLiteral("Arial"), 8));
    m_controls->build(kControls);

    // The section labels are blue.
    for (const char* name : { "Label2", "Label1" }) {
        auto* label = m_controls->get<QLabel>(name);
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, Qt::blue);
        label->setPalette(palette);
        label->adjustSize(); // sized again for the bold text
    }

    // The grids go into Frame6(0), found by its indexed name, so their twip positions are measured
    // within that frame and not within the dialog.
    QWidget* frame = m_controls->find(QStringLiteral("Frame6(0)"));
    ServiceHistoryGrids::Placement where;
    where.confinement = { 210, 420, 10290, 2475 };
    where.outPatient = { 210, 3300, 10290, 2475 };
    where.total = { 8730, 5820, 1785, 315 };
    // Viewer reading: a total cell that is not a number is shown as it came.
    m_history = new ServiceHistoryGrids(frame, where, ServiceHistoryGrids::TotalReading::Viewer);

    connect(cmdMainSearch(), &QPushButton::clicked, this, [this] { cmdMainSearch_Click(); });
    connect(cmdCancel(), &QPushButton::clicked, this, [this] { cmdCancel_Click(); });

    // Tab order: the number box first, then the name, the buttons and the grids.
    QWidget* order[] = { txtPatient(0), txtPatient(1), cmdMainSearch(), cmdCancel(), m_history->gridConfinement(),
        m_history->gridOutPatient(), m_history->txtTotalAmt() };
    // setTabOrder links each pair in turn, so focus runs from the number box down to the total
    // box.
    for (size_t i = 1; i < std::size(order); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);

    // The window key rule; the two boxes apply the field rule themselves and give Enter a meaning.
    m_keyRule = new WindowKeyRule(this);
    for (int i = 0; i < 2; ++i) {
        m_keyRule->passEnterTo(txtPatient(i));
        // With this dialog as their event filter, txtPatient_KeyPress sees each key press on the
        // two boxes before the boxes do.
        txtPatient(i)->installEventFilter(this);
        guardPastedText(txtPatient(i));
    }
}

QLineEdit* frmConfinementInfo::txtPatient(int index) const
{
    return m_controls->get<QLineEdit>("txtPatient", index);
}

QPushButton* frmConfinementInfo::cmdMainSearch() const
{
    return m_controls->get<QPushButton>("cmdMainSearch");
}

QPushButton* frmConfinementInfo::cmdCancel() const
{
    return m_controls->get<QPushButton>("cmdCancel");
}

void frmConfinementInfo::Form_Load()
{
    m_history->Initialize_Grid();
}

bool frmConfinementInfo::eventFilter(QObject* watched, QEvent* event)
{
    // Only key presses on the two patient boxes are handled here; every other event goes to
    // QDialog.
    if (event->type() == QEvent::KeyPress && (watched == txtPatient(0) || watched == txtPatient(1)))
        return txtPatient_KeyPress(watched, static_cast<QKeyEvent*>(event));
    return QDialog::eventFilter(watched, event);
}

bool frmConfinementInfo::txtPatient_KeyPress(QObject* box, QKeyEvent* key)
{
    if (!isEnter(key))
        return applyKeyRule(box, key);
    // Whether the box held text is read before the key rule runs; an empty box only moves on, and
    // Enter is consumed in both cases.
    const bool holdsText = !static_cast<QLineEdit*>(box)->text().trimmed().isEmpty();
    applyKeyRule(box, key); // Enter moves the focus on first, as everywhere in the window
    if (holdsText)
        cmdMainSearch_Click();
    return true;
}

void frmConfinementInfo::cmdMainSearch_Click()
{
    busy::run(this, [&] {
        const QString typed = txtPatient(0)->text().trimmed();
        bool numeric = false;
        typed.toDouble(&numeric);

        // A picker: the history is only looked at, so neither the card window nor the card-number rule.
        MasterSearchRequest request;
        request.returnColumn = 3;
        request.hospNumber = numeric ? typed : QString();
        request.lastName = numeric ? QString() : typed;
        request.picker = true;
        request.cardNumberRule = false;
        // Cleared here because the number is read back from it below, so a search that sets
        // nothing leaves it empty and nothing is loaded.
        modRuvendo::SelectedHospNum.clear();
        if (const auto& masterSearch = windowOpeners().masterSearch)
            masterSearch(this, request);
        else
            notAvailableYet(this);

        const QString chosen = modRuvendo::SelectedHospNum;
        bool shown = false;
        if (!chosen.isEmpty()) {
            Recordset info = modRuvendo::sqlconnection().open(
                Statement::call(QStringLiteral("PATIENT_DATA..sp_Card_SearchInformation")).text(chosen));
            if (!info.eof()) {
                txtPatient(0)->setText(chosen);
                // The name is shown as "LAST, FIRST MIDDLE", each part trimmed of its padding.
                txtPatient(1)->setText(info.text(QStringLiteral("LastName")).trimmed() + QStringLiteral(", ")
                    + info.text(QStringLiteral("FirstName")).trimmed() + QLatin1Char(' ')
                    + info.text(QStringLiteral("MiddleName")).trimmed());
                m_history->ConfinementGrid(chosen);
                m_history->OutPatientServicesGrid(chosen);
                // Remembered so that a later search that finds nothing can put this number back.
                m_shownHospNum = chosen;
                shown = true;
            }
            info.close();
        }
        // Nothing new to show: the number box goes back to the patient whose history is on screen, so
        // the history never sits beside another patient's number.
        if (!shown && !m_shownHospNum.isEmpty())
            txtPatient(0)->setText(m_shownHospNum);
    });
}

void frmConfinementInfo::cmdCancel_Click()
{
    reject();
}

} // namespace kinmora
