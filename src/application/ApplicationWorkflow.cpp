/*
 * Runs the application window's searches, qualification, loading and save against the database,
 * sharing state with other windows through modRuvendo. A search window returns its pick in
 * modRuvendo::SelectedHospNum. Each search therefore clears it first and treats an empty value
 * afterwards as no choice; qualify() and the loaders then read it. loadMemberInformation() keeps
 * the loaded member in m_opened. save() uses it to spot a change stored since the load, asks
 * before overwriting, and clears it after a successful save.
 */
#include "application/ApplicationWorkflow.h"

#include "application/ApplicationBinding.h"
#include "application/ApplicationLoad.h"
#include "application/ApplicationSave.h"
#include "application/FamilyMemberList.h"
#include "application/Qualification.h"
#include "application/frmApplication.h"
#include "data/Clock.h"
#include "data/modRuvendo.h"
#include "ui/MessageBox.h"
#include "ui/WindowOpeners.h"

#include <QLineEdit>
#include <QRadioButton>

namespace kinmora {

namespace {

bool isUpdate()
{
    return modRuvendo::ApplicationMode == QLatin1String("U");
}

// Visual Basic's IsNumeric as the primary box needs it: a number, blanks around it allowed.
bool isNumeric(const QString& text)
{
    // For example, "00123" and " 12.5 " count as numbers, while "Dela Cruz" does not.
    bool ok = false;
    text.trimmed().toDouble(&ok);
    return ok;
}

void showSearch(QWidget* parent, const MasterSearchRequest& request)
{
    const WindowOpeners& openers = windowOpeners();
    // With no search window available, SelectedHospNum stays empty, so every caller stops after
    // this.
    if (!openers.masterSearch) {
        notAvailableYet(parent);
        return;
    }
    openers.masterSearch(parent, request);
}

} // namespace

std::unique_ptr<ApplicationActions> makeApplicationActions()
{
    return std::make_unique<ApplicationWorkflow>();
}

ApplicationWorkflow::ApplicationWorkflow() = default;

void ApplicationWorkflow::searchPrimary(frmApplication& w)
{
    // An update keeps the member's primary: finding another would disable Update for good.
    if (isUpdate())
        return;
    modRuvendo::SelectedHospNum.clear();
    MasterSearchRequest request;
    request.returnColumn = 3;
    request.picker = true;
    const application::ApplicationFields f = w.fields();
    const QString typed = f.text("txtPrimary", 0);
    // A number is taken as the primary's hospital number, any other text as his last name.
    if (isNumeric(typed))
        request.hospNumber = typed;
    else
        request.lastName = typed;
    showSearch(&w, request);
    // No choice changes nothing: the primary found before (if any) stays with Save as it was.
    if (modRuvendo::SelectedHospNum.isEmpty())
        return;

    // A new primary member: the previous one's name and healthcare code never stand beside him.
    f.setText("txtPrimary", 1, QString());
    w.setPrimaryHealthCare(QString());
    f.setText("txtPrimary", 0, modRuvendo::SelectedHospNum);
    // The box is read back after being set, so both look-ups use the number exactly as the box
    // holds it.
    const QString primary = f.text("txtPrimary", 0);
    Connection& connection = modRuvendo::sqlconnection();
    // A long name does not fit the box: the whole of it shows under the mouse.
    if (const std::optional<QString> name = application::primaryMemberName(connection, primary))
        f.putWithTip("txtPrimary", 1, *name);
    if (const std::optional<QString> code = application::memberHealthCare(connection, primary))
        w.setPrimaryHealthCare(*code);
    w.searchApplicantAgain();
}

void ApplicationWorkflow::mainSearch(frmApplication& w)
{
    modRuvendo::SelectedHospNum.clear();
    MasterSearchRequest request;
    request.returnColumn = 3;
    const application::ApplicationFields f = w.fields();
    request.lastName = f.text("txtPatientName", 0);
    request.firstName = f.text("txtPatientName", 1);
    request.middleName = f.text("txtPatientName", 2);
    request.picker = true;
    showSearch(&w, request);
    if (modRuvendo::SelectedHospNum.isEmpty())
        return;
    qualify(w);
}

void ApplicationWorkflow::pickFromFamilyList(frmApplication& w)
{
    const WindowOpeners& openers = windowOpeners();
    if (!openers.qualifiedExtension) {
        notAvailableYet(&w);
        return;
    }
    modRuvendo::SelectedHospNum.clear();
    openers.qualifiedExtension(&w, w.fields().text("txtPrimary", 0).trimmed(), w.PrimaryHealthCare(), 3);
    if (modRuvendo::SelectedHospNum.isEmpty())
        return;
    qualify(w);
}

void ApplicationWorkflow::qualify(frmApplication& w)
{
    // A copy is taken before the checks run.
    const QString hospNum = modRuvendo::SelectedHospNum;
    const application::ApplicationFields f = w.fields();
    const application::Qualification q = application::checkQualification(
        modRuvendo::sqlconnection(), modRuvendo::MemberType, hospNum, w.PrimaryHealthCare(), f.text("txtPrimary", 0));
    if (!q.qualified()) {
        MessageBox::show(q.message, MessageBox::Icon::Exclamation, MessageBox::Buttons::Ok,
            QString::fromLatin1(MessageBox::AppTitle), &w);
        return;
    }
    // The first applicant's family list, illnesses and phone numbers are never saved under another.
    const QString shown = f.text("txtHospNum");
    // An empty box means no applicant was shown yet, so nothing needs resetting; the same
    // applicant again keeps what the tabs hold.
    if (!shown.isEmpty() && shown != hospNum)
        w.resetTabs();
    LoadPersonalInfo(w);
    w.ApplicationTab();
}

void ApplicationWorkflow::LoadPersonalInfo(frmApplication& w)
{
    if (const std::optional<application::Applicant> applicant
        = application::readPersonalInfo(modRuvendo::sqlconnection(), modRuvendo::SelectedHospNum))
        application::showApplicant(w.fields(), *applicant);
    w.ConfinementGrid();
    w.OutPatientServicesGrid();
}

void ApplicationWorkflow::loadMemberInformation(frmApplication& w)
{
    Connection& connection = modRuvendo::sqlconnection();
    const QString hospNum = modRuvendo::SelectedHospNum;
    // m_opened is replaced on every load, even when the member has no stored application, so a
    // save compares against this member and not an earlier one.
    m_opened = application::readOpenedMember(connection, hospNum);
    const std::optional<application::ApplicationRecord>& member = m_opened->record;
    if (member)
        application::showMember(w.fields(), *member);
    // The master-file data are applied after the stored application.
    if (const std::optional<application::Applicant> applicant = application::readPersonalInfo(connection, hospNum))
        application::showMasterFileOnly(w.fields(), *applicant);
    // A fresh record gathers the other information before it is shown.
    application::ApplicationRecord other;
    application::readOtherInformation(connection, hospNum, other);
    application::showOtherInformation(w.fields(), other);
    w.FamilyMembersGrid();
    w.ConfinementGrid();
    w.OutPatientServicesGrid();
}

void ApplicationWorkflow::save(frmApplication& w)
{
    // The time stamp is taken before the checks, at the moment Save was pressed.
    const QString timeStamp = application::saveTimeStamp(Clock::now());
    if (!w.CheckRequiredSelections())
        return;
    // A member taken out by Edit, or typed and not added, would be lost without a word.
    if (w.familyList().refuseWhileEditorHoldsMember())
        return;
    const application::ApplicationFields fields = w.fields();
    // Both codes are worked out again from the buttons at save time rather than taken from what
    // the handlers last stored.
    modRuvendo::CoverageThirdPartyCode = fields.chosen("OptThirdParty", 0) ? QStringLiteral("0") : QStringLiteral("1");
    modRuvendo::OtherDoctorCode = fields.chosen("optPersonalDoc", 0) ? QStringLiteral("0") : QStringLiteral("1");
    const application::ApplicationRecord record = application::readWindow(fields);
    Connection& connection = modRuvendo::sqlconnection();
    const QList<Statement> statements = application::saveStatements(record, timeStamp, modRuvendo::EmployeeCode);
    // Another clerk may have saved this member since it was opened here: the save asks before it
    // overwrites. The check runs inside the save's transaction, so nothing comes in between.
    struct ChangedMeanwhile
    {
        application::LastChange change;
    };
    // The change check is skipped for a new application, for nothing loaded, or for a different
    // applicant than the one loaded.
    bool overwrite = !isUpdate() || !m_opened || m_opened->hospNum != record.applicant.hospNum;
    // The first try checks for a change. When one is found, the thrown ChangedMeanwhile rolls the
    // transaction back. A "Yes" then sets overwrite and the whole transaction runs again with the
    // check returning at once; any other answer leaves with nothing stored. Other exceptions are
    // not caught here.
    for (;;) {
        try {
            application::runSave(connection, statements, [&] {
                if (overwrite)
                    return;
                if (const auto change = application::changedSince(connection, *m_opened))
                    throw ChangedMeanwhile { *change };
            });
            break;
        } catch (const ChangedMeanwhile& changed) {
            if (MessageBox::show(application::overwriteQuestion(changed.change, Clock::now().date()),
                    MessageBox::Icon::Question, MessageBox::Buttons::YesNoDefaultNo,
                    QString::fromLatin1(MessageBox::AppTitle), &w)
                != MessageBox::Answer::Yes)
                return;
            overwrite = true;
        }
    }
    // Cleared so a later save from this object makes no change check against this load.
    m_opened.reset();
    MessageBox::show(isUpdate() ? QStringLiteral("Updated successfully.") : QStringLiteral("Saved successfully."),
        MessageBox::Icon::Information, MessageBox::Buttons::Ok, QString::fromLatin1(MessageBox::AppTitle), &w);
    w.accept();
}

} // namespace kinmora
