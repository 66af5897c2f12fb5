#pragma once

// The application window on a small hospital: the search tests' embedded database and signed-on
// user, a code look-up component that chooses what the test says, and actions that only count calls.
#include "search/SearchFixture.h"

#include "application/ApplicationActions.h"
#include "application/frmApplication.h"
#include "common/MessageTexts.h"
#include "ui/MessageBox.h"

#include <QStringList>
#include <memory>

namespace kinmora::test {

// Counts what the window's buttons ask of the database side.
class ActionsDouble : public ApplicationActions
{
public:
    struct Calls
    {
        int mainSearch = 0;
        int searchPrimary = 0;
        int save = 0;
        int loadMember = 0;
        int familyList = 0;
    };
    explicit ActionsDouble(std::shared_ptr<Calls> calls)
        : m_calls(std::move(calls))
    {
    }
    void mainSearch(frmApplication&) override { ++m_calls->mainSearch; }
    void searchPrimary(frmApplication&) override { ++m_calls->searchPrimary; }
    void save(frmApplication&) override { ++m_calls->save; }
    void loadMemberInformation(frmApplication&) override { ++m_calls->loadMember; }
    void pickFromFamilyList(frmApplication&) override { ++m_calls->familyList; }

private:
    std::shared_ptr<Calls> m_calls;
};

// A hospital, the look-up component and an application window opened as MemberType and
// ApplicationMode say.
struct ApplicationFixture
{
    explicit ApplicationFixture(const QString& memberType = QStringLiteral("P"), const QString& mode = QString())
    {
        lookup = std::make_shared<CodeLookupDouble>();
        lookup->choose = true;
        lookup->address = { QStringLiteral("4027"), QStringLiteral(" Calamba "), QStringLiteral("Laguna") };
        lookup->religion = { QStringLiteral("RC"), QStringLiteral("Roman Catholic") };
        lookup->company = { QStringLiteral("HMO-12"), QStringLiteral("Vitacare Health Plans") };
        modRuvendo::CodeLookup = lookup;
        modRuvendo::MemberType = memberType;
        modRuvendo::ApplicationMode = mode;
        calls = std::make_shared<ActionsDouble::Calls>();
        window = std::make_unique<frmApplication>(nullptr, std::make_unique<ActionsDouble>(calls));
    }

    Hospital hospital;
    std::shared_ptr<CodeLookupDouble> lookup;
    std::shared_ptr<ActionsDouble::Calls> calls;
    std::unique_ptr<frmApplication> window;
};

} // namespace kinmora::test
