/*
 * The New Registration window builds its controls from a table of twip positions, then wires the
 * buttons, the key rules and the checks that run as the focus leaves a field. Register reads the
 * controls into a NewPatient and hands it to the registration functions: required fields, then the
 * exact match, then the list of possible duplicates, then the transaction. The messages come only
 * after the transaction has ended. Every control is reached by name and index through the
 * ControlSet, so the table, the tab-order loop and the accessors must use the same names. The
 * constructor must build the controls before Form_Load sets their first values.
 */
#include "registration/frmNewRegistration.h"

#include "data/Connection.h"
#include "data/modRuvendo.h"
#include "registration/frmPossibleDuplicates.h"
#include "ui/BusyWait.h"
#include "ui/Controls.h"
#include "ui/MessageBox.h"
#include "ui/Twips.h"
#include "ui/entry/EntryChecks.h"
#include "ui/entry/FocusValidation.h"
#include "ui/entry/KeyRules.h"
#include "ui/entry/MaskedDateBox.h"

#include <QComboBox>
#include <QFont>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>

namespace kinmora {

namespace {

using C = ControlDef;
// Flags for the boxes beside the zip code, nationality and religion codes that show the looked-up
// description: the clerk types only the code, and Tab skips these boxes.
constexpr unsigned Description = C::ReadOnly | C::Disabled | C::NoTab;

// Left, top, width, height in twips within their group; listed in tab order, the age box last.
const ControlDef kControls[] = {
    { C::Frame, "Frame1", -1, "", 120, 120, 8025, 1155 },
    { C::Frame, "Frame7", -1, "Patient's Information", 120, 1350, 8025, 2925 },
    { C::Frame, "Frame5", 0, "Whom To Notify In Case Of Emergency", 120, 4380, 8040, 990 },

    { C::Label, "lblPatientName", 0, "Last Name", 120, 150, 0, 0, "Frame1" },
    { C::Label, "lblPatientName", 1, "First Name", 2640, 150, 0, 0, "Frame1" },
    { C::Label, "lblPatientName", 2, "Middle Name", 5160, 150, 0, 0, "Frame1" },
    { C::TextBox, "txtPatientName", 0, "", 120, 360, 2400, 315, "Frame1", 0, 30 },
    { C::TextBox, "txtPatientName", 1, "", 2640, 360, 2400, 315, "Frame1", 0, 30 },
    { C::TextBox, "txtPatientName", 2, "", 5160, 360, 2400, 315, "Frame1", 0, 30 },
    { C::Label, "lblBirthDate", -1, "Birth ", 120, 780, 0, 0, "Frame1" },
    { C::MaskedDate, "txtBirthDate", -1, "", 720, 750, 1215, 315, "Frame1" },
    { C::Label, "lblSex", -1, "Sex", 3300, 780, 0, 0, "Frame1" },
    { C::Option, "optSex", 0, "M", 3720, 750, 555, 315, "Frame1" },
    { C::Option, "optSex", 1, "F", 4320, 750, 555, 315, "Frame1" },
    { C::Label, "lblHospNum", -1, "Hospital #", 5160, 780, 0, 0, "Frame1" },
    { C::TextBox, "txtHospNum", -1, "", 6120, 750, 1440, 315, "Frame1", C::ReadOnly | C::NoTab },

    { C::Label, "lblPersonal", 0, "Birth Place", 120, 330, 0, 0, "Frame7" },
    { C::TextBox, "txtPersonal", 0, "", 1320, 300, 2520, 315, "Frame7", 0, 30 },
    { C::Label, "lblCivilStatus", -1, "Civil Status", 120, 720, 0, 0, "Frame7" },
    { C::ComboBox, "cboCivilStatus", -1, "Child|Single|Married|Widow|Separated|Divorced", 1320, 690, 1800, 315,
        "Frame7" },
    { C::Label, "lblPersonal", 2, "Tel.#", 120, 1110, 0, 0, "Frame7" },
    { C::TextBox, "txtPersonal", 2, "", 1320, 1080, 1800, 315, "Frame7", 0, 15 },
    { C::Label, "lblPersonal", 1, "House/St.#", 120, 1500, 0, 0, "Frame7" },
    { C::TextBox, "txtPersonal", 1, "", 1320, 1470, 2520, 315, "Frame7", 0, 30 },
    { C::Label, "lblPersonal", 3, "Barangay", 120, 1890, 0, 0, "Frame7" },
    { C::TextBox, "txtPersonal", 3, "", 1320, 1860, 2520, 315, "Frame7", 0, 30 },
    { C::Label, "lblPersonal", 4, "Town/Prov.", 120, 2280, 0, 0, "Frame7" },
    { C::TextBox, "txtZipcode", -1, "", 1320, 2250, 900, 315, "Frame7" },
    { C::Button, "cmdSearch", 0, "...", 2250, 2250, 345, 315, "Frame7" },
    { C::TextBox, "txtPersonal", 4, "", 2640, 2250, 5235, 315, "Frame7", Description },
    { C::Label, "lblPersonal", 5, "Occupation", 3960, 330, 0, 0, "Frame7" },
    { C::TextBox, "txtPersonal", 5, "", 4920, 300, 2955, 315, "Frame7", 0, 30 },
    { C::Label, "lblPersonal", 6, "Nationality", 3960, 720, 0, 0, "Frame7" },
    { C::TextBox, "txtNationality", -1, "", 4920, 690, 600, 315, "Frame7" },
    { C::Button, "cmdSearch", 1, "...", 5550, 690, 345, 315, "Frame7" },
    { C::TextBox, "txtPersonal", 6, "", 5940, 690, 1935, 315, "Frame7", Description },
    { C::Label, "lblPersonal", 7, "Religion", 3960, 1110, 0, 0, "Frame7" },
    { C::TextBox, "txtReligion", -1, "", 4920, 1080, 600, 315, "Frame7" },
    { C::Button, "cmdSearch", 2, "...", 5550, 1080, 345, 315, "Frame7" },
    { C::TextBox, "txtPersonal", 7, "", 5940, 1080, 1935, 315, "Frame7", Description },

    { C::Label, "lblNotify", 0, "Name", 120, 300, 0, 0, "Frame5(0)" },
    { C::TextBox, "txtNotify", 0, "", 960, 270, 2880, 315, "Frame5(0)", 0, 50 },
    { C::Label, "lblNotify", 1, "Address", 3960, 300, 0, 0, "Frame5(0)" },
    { C::TextBox, "txtNotify", 1, "", 4800, 270, 3120, 315, "Frame5(0)", 0, 50 },
    { C::Label, "lblNotify", 3, "Rel.to Px", 120, 660, 0, 0, "Frame5(0)" },
    { C::TextBox, "txtNotify", 3, "", 960, 630, 2160, 315, "Frame5(0)", 0, 30 },
    { C::Label, "lblNotify", 2, "Tel. #", 3960, 660, 0, 0, "Frame5(0)" },
    { C::TextBox, "txtNotify", 2, "", 4800, 630, 1800, 315, "Frame5(0)", 0, 15 },

    { C::Button, "cmdRegister", -1, "&Register", 5580, 5520, 1275, 360 },
    { C::Button, "cmdCancel", -1, "&Cancel", 6900, 5520, 1275, 360 },

    { C::Label, "lblAge", -1, "Age", 2100, 780, 0, 0, "Frame1" },
    { C::TextBox, "txtAge", -1, "", 2460, 750, 615, 315, "Frame1", 0, 4 },
};

// Either Return or keypad Enter counts, with Shift allowed through; Ctrl, Alt or Meta held gives
// false, so a key such as Ctrl+Enter reaches the box as usual.
bool isEnter(const QKeyEvent* e)
{
    return (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        && !(e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

} // namespace

// The ControlSet is created with the window as its parent before buildControls runs, because every
// accessor below goes through m_controls.
frmNewRegistration::frmNewRegistration(QWidget* parent)
    : QDialog(parent)
    , m_controls(std::make_unique<ControlSet>(this))
{
    setObjectName(QStringLiteral("frmNewRegistration"));
    setWindowTitle(QStringLiteral("New Registration"));
    // Only a title, a system menu and a close box; the size itself is fixed in buildControls.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
        | Qt::WindowCloseButtonHint);
    buildControls();
    // Runs after every control exists, so each new window starts with "NEW", male checked and no
    // civil status.
    Form_Load();
}

frmNewRegistration::~frmNewRegistration() = default;

std::span<const ControlDef> frmNewRegistration::controlTable()
{
    // The array converts to a span over all its entries; it has static storage, so the span stays
    // valid after the call.
    return kControls;
}

void frmNewRegistration::open(QWidget* parent)
{
    // The window lives on the stack: exec returns on accept or reject, and the window is destroyed
    // as open returns, so each call starts from a blank form.
    frmNewRegistration window(parent);
    // The focus is set before exec so the clerk starts typing in the last name.
    window.txtPatientName(0)->setFocus(Qt::OtherFocusReason);
    window.exec();
}

void frmNewRegistration::buildControls()
{
    // 8265 by 6030 twips is the designed size; twipsToPixels converts it for the screen.
    setFixedSize(twipsToPixels(8265), twipsToPixels(6030));
    setFont(QFont(QStringLiteral("Arial"), 8));
    // Creates every control of kControls inside its named frame; every find and get below depends
    // on it.
    m_controls->build(kControls);

    // Tab order: the table's order (the controls that take the focus).
    QWidget* previous = nullptr;
    // Labels, frames and NoTab controls (the hospital number and the three description boxes) are
    // skipped; the rest are chained in table order, so the age box, last in the table, comes last
    // in the chain, after Cancel.
    for (const ControlDef& def : kControls) {
        if (def.kind == C::Label || def.kind == C::Frame || (def.flags & C::NoTab))
            continue;
        QWidget* w = m_controls->find(indexed(def.name, def.index));
        // The first focusable control has nothing before it; each later one is placed after the
        // one before.
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }

    // The age box takes up to four digits.
    txtAge()->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,4}")), txtAge()));

    // The lambdas capture this; the connections end with the window, which owns the buttons.
    connect(cmdRegister(), &QPushButton::clicked, this, [this] { cmdRegister_Click(); });
    connect(cmdCancel(), &QPushButton::clicked, this, [this] { cmdCancel_Click(); });
    // Search buttons 0, 1 and 2 reach cmdSearch_Click with their index, which maps them to the zip
    // code, nationality and religion boxes.
    for (int i = 0; i < 3; ++i)
        connect(cmdSearch(i), &QPushButton::clicked, this, [this, i] { cmdSearch_Click(i); });

    // Key rules: the window's, and the field rule of the names and the personal fields.
    m_keyRule = new WindowKeyRule(this);
    for (int i = 0; i < 3; ++i)
        FieldKeyRule::install(txtPatientName(i));
    // All eight personal boxes get the field rule, including the read-only description boxes 4, 6
    // and 7.
    for (int i = 0; i < 8; ++i)
        FieldKeyRule::install(txtPersonal(i));
    // Enter in the birth date goes to the birth place (the check runs as it leaves).
    m_keyRule->passEnterTo(txtBirthDate());
    // The window filters the birth date's key presses itself, so that eventFilter can send Enter
    // on to the birth place.
    txtBirthDate()->installEventFilter(this);

    // Checks when the focus leaves a field.
    m_validation = new FocusValidation(this);
    // The check gets the masked text (blanks and slashes when nothing was typed) and also the age
    // box.
    m_validation->add(
        txtBirthDate(), [this] { return checkBirthDate(txtBirthDate(), txtBirthDate()->maskedText(), txtAge()); });
    // The typed age is checked together with the civil status box.
    m_validation->add(txtAge(), [this] { return checkTypedAge(txtAge(), cboCivilStatus()); });
    // Each entry pairs a code box with the box that shows its description and the kind of lookup;
    // the last flag is passed on as it stands.
    const LookupField lookups[] = {
        { txtZipcode(), txtPersonal(4), LookupField::Describe::Address, false },
        { txtNationality(), txtPersonal(6), LookupField::Describe::Nationality, false },
        { txtReligion(), txtPersonal(7), LookupField::Describe::Religion, false },
    };
    // The lookup is captured by value because the array is local to buildControls and is gone by
    // the time a check runs.
    for (const LookupField& lookup : lookups)
        m_validation->add(lookup.field, [lookup] { return checkLookup(lookup); });
    // Leaving the window is never held up by a field's check.
    m_validation->setCausesValidation(cmdCancel(), false);
}

void frmNewRegistration::Form_Load()
{
    // "NEW" stays in the read-only number box; the new number is reported in a message, not
    // written here.
    txtHospNum()->setText(QStringLiteral("NEW"));
    optSex(0)->setChecked(true);
    // With index -1 the text is empty, so civilStatusCode gives an empty code and ValidateEntries
    // reports the civil status as missing until one is chosen.
    cboCivilStatus()->setCurrentIndex(-1);
}

// Each accessor looks its control up by name, and by index where it has one, on every call; the
// names must match kControls.
QLineEdit* frmNewRegistration::txtPatientName(int index) const
{
    return m_controls->get<QLineEdit>("txtPatientName", index);
}
MaskedDateBox* frmNewRegistration::txtBirthDate() const
{
    return m_controls->get<MaskedDateBox>("txtBirthDate");
}
QLineEdit* frmNewRegistration::txtAge() const
{
    return m_controls->get<QLineEdit>("txtAge");
}
QRadioButton* frmNewRegistration::optSex(int index) const
{
    return m_controls->get<QRadioButton>("optSex", index);
}
QLineEdit* frmNewRegistration::txtHospNum() const
{
    return m_controls->get<QLineEdit>("txtHospNum");
}
QLineEdit* frmNewRegistration::txtPersonal(int index) const
{
    return m_controls->get<QLineEdit>("txtPersonal", index);
}
QComboBox* frmNewRegistration::cboCivilStatus() const
{
    return m_controls->get<QComboBox>("cboCivilStatus");
}
QLineEdit* frmNewRegistration::txtZipcode() const
{
    return m_controls->get<QLineEdit>("txtZipcode");
}
QLineEdit* frmNewRegistration::txtNationality() const
{
    return m_controls->get<QLineEdit>("txtNationality");
}
QLineEdit* frmNewRegistration::txtReligion() const
{
    return m_controls->get<QLineEdit>("txtReligion");
}
QPushButton* frmNewRegistration::cmdSearch(int index) const
{
    return m_controls->get<QPushButton>("cmdSearch", index);
}
QLineEdit* frmNewRegistration::txtNotify(int index) const
{
    return m_controls->get<QLineEdit>("txtNotify", index);
}
QPushButton* frmNewRegistration::cmdRegister() const
{
    return m_controls->get<QPushButton>("cmdRegister");
}
QPushButton* frmNewRegistration::cmdCancel() const
{
    return m_controls->get<QPushButton>("cmdCancel");
}

// The texts are taken as the controls hold them, untrimmed. Only the codes of address, nationality
// and religion are read, never their description boxes 4, 6 and 7.
NewPatient frmNewRegistration::typedPatient() const
{
    NewPatient p;
    p.lastName = txtPatientName(0)->text();
    p.firstName = txtPatientName(1)->text();
    p.middleName = txtPatientName(2)->text();
    p.birthDate = txtBirthDate()->maskedText();
    p.age = txtAge()->text();
    // Only the M option is read: when it is not checked, F is sent. Form_Load checks M, so one of
    // the two is always set.
    p.gender = optSex(0)->isChecked() ? QStringLiteral("M") : QStringLiteral("F");
    p.civilStatusCode = registration::civilStatusCode(cboCivilStatus()->currentText());
    p.birthPlace = txtPersonal(0)->text();
    // The personal indexes follow the table, not the screen order: 1 is house and street, 2 the
    // telephone, 3 the barangay and 5 the occupation.
    p.houseStreet = txtPersonal(1)->text();
    p.telephone = txtPersonal(2)->text();
    p.barangay = txtPersonal(3)->text();
    p.occupation = txtPersonal(5)->text();
    p.zipCode = txtZipcode()->text();
    p.nationalityCode = txtNationality()->text();
    p.religionCode = txtReligion()->text();
    p.contactName = txtNotify(0)->text();
    p.contactAddress = txtNotify(1)->text();
    p.contactTelephone = txtNotify(2)->text();
    p.contactRelation = txtNotify(3)->text();
    return p;
}

bool frmNewRegistration::ValidateEntries()
{
    // The combo's text is passed, not its code; an empty message means every required field is
    // there.
    const QString message = registration::missingEntries(txtPatientName(0)->text(), txtPatientName(1)->text(),
        txtZipcode()->text(), txtNationality()->text(), txtReligion()->text(), cboCivilStatus()->currentText());
    if (message.isEmpty())
        return true;
    // No icon, and the title "Validations"; false keeps the window open with what was typed.
    MessageBox::show(message, MessageBox::Icon::None, MessageBox::Buttons::Ok, QStringLiteral("Validations"), this);
    return false;
}

void frmNewRegistration::cmdRegister_Click()
{
    // Everything runs inside busy::run with the locals captured by reference; each return below
    // leaves the window open, and only accept closes it.
    busy::run(this, [&] {
        const NewPatient patient = typedPatient();
        if (!ValidateEntries())
            return;
        // The shared connection of the signed-on user; the three calls below all use it.
        Connection& connection = modRuvendo::sqlconnection();

        // The same patient exactly: said at once; "Register anyway" would only be refused.
        if (const QString existing = registration::registeredHospNum(connection, patient); !existing.isEmpty()) {
            MessageBox::show(registration::alreadyRegisteredMessage(patient, existing), MessageBox::Icon::Information,
                MessageBox::Buttons::Ok, QString::fromLatin1(MessageBox::AppTitle), this);
            return;
        }
        // Patients who may be this one: asked before anything is held in the database, so the list
        // can wait for the clerk.
        const Recordset matches = registration::findNearDuplicates(connection, patient);
        // The list opens only when the recordset is open and has at least one row; a closed or
        // empty one goes straight to registration. Cancel on the list returns here with nothing
        // registered.
        if (matches.isOpen() && !matches.eof() && !frmPossibleDuplicates::confirm(this, matches))
            return;

        // The exact check and the registration in one transaction; the messages come after it ended.
        const registration::Outcome outcome = registration::registerPatient(connection, patient);
        // Not registered: the transaction found the same names and birth date, possibly registered
        // by another clerk in the meantime; outcome.hospNum is that patient's number.
        if (!outcome.registered) {
            MessageBox::show(registration::alreadyRegisteredMessage(patient, outcome.hospNum),
                MessageBox::Icon::Information, MessageBox::Buttons::Ok, QString::fromLatin1(MessageBox::AppTitle),
                this);
            return;
        }
        MessageBox::show(registration::registeredMessage(patient, outcome.hospNum), MessageBox::Icon::Information,
            MessageBox::Buttons::Ok, QString::fromLatin1(MessageBox::AppTitle), this);
        // Closes the window only after a registration, so open returns and a second click cannot
        // register the same form again.
        accept();
    });
}

void frmNewRegistration::cmdCancel_Click()
{
    // Ends exec without a registration; Cancel is exempt from the focus checks, so a failing field
    // cannot hold it up.
    reject();
}

void frmNewRegistration::cmdSearch_Click(int index)
{
    QLineEdit* fields[] = { txtZipcode(), txtNationality(), txtReligion() };
    // Indexes outside 0 to 2 are ignored; browseLookup gets the code box, not its description.
    if (index >= 0 && index < 3)
        browseLookup(fields[index]);
}

void frmNewRegistration::keyPressEvent(QKeyEvent* event)
{
    // Esc does nothing here: Cancel and the close box end the window.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Accepting the plain Esc keeps QDialog from treating it as reject; Esc with a modifier,
        // and every other key, goes on to QDialog below.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool frmNewRegistration::eventFilter(QObject* watched, QEvent* event)
{
    // Only Enter pressed in the birth date box is taken; other objects, events and keys go on to
    // QDialog.
    if (watched == txtBirthDate() && event->type() == QEvent::KeyPress && isEnter(static_cast<QKeyEvent*>(event))) {
        // The birth place is next; the birth-date check runs as the focus leaves and may keep it here.
        txtPersonal(0)->setFocus(Qt::TabFocusReason);
        // Returning true keeps the key from the date box, so it never reaches the dialog's
        // handling of Enter.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace kinmora
