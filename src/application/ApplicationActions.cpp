#include "application/ApplicationActions.h"

#include "application/frmApplication.h"
#include "ui/MessageBox.h"

namespace kinmora {

namespace {

// Until the applicant search, loading and saving are in place, their buttons say so and change
// nothing: the window stays open with everything the clerk typed.
class ActionsNotAvailable : public ApplicationActions
{
public:
    void mainSearch(frmApplication& window) override { say(window, "Finding the applicant"); }
    void searchPrimary(frmApplication& window) override { say(window, "Finding the primary member"); }
    void save(frmApplication& window) override { say(window, "Saving the application"); }
    void loadMemberInformation(frmApplication& window) override { say(window, "Loading the stored application"); }

private:
    static void say(frmApplication& window, const char* what)
    {
        MessageBox::show(QStringLiteral("%1 is not available yet.").arg(QLatin1String(what)),
            MessageBox::Icon::Information, MessageBox::Buttons::Ok, QString::fromLatin1(MessageBox::AppTitle), &window);
    }
};

} // namespace

std::unique_ptr<ApplicationActions> makeApplicationActions()
{
    return std::make_unique<ActionsNotAvailable>();
}

} // namespace kinmora
