#pragma once

#include "data/Components.h"

#include <QString>
#include <functional>
#include <memory>

namespace kinmora {

// How Main creates the four companion components. The program uses the real ones
// (realComponents()); tests hand in doubles. A factory may throw to say the component
// cannot be created.
struct ComponentFactories
{
    std::function<std::shared_ptr<ICurrentUser>()> currentUser;
    std::function<std::shared_ptr<ICodeLookup>()> codeLookup;
    std::function<std::shared_ptr<IPatientFinder>()> patientFinder;
    std::function<std::shared_ptr<IBillingLink>()> billingLink;
};

// What became of start-up: only Running leaves the program in its event loop.
enum class StartupResult { Running, Failed, NotSignedOn, FinderRefused };

namespace modRuvendo {

// The server entry of a connection string: the text after "Server" and the one character that
// follows it (the "="), up to the next ";". The word is found in any letter case; without it the
// text from the seventh character on is taken. DbError InvalidArgument when no ";" follows.
QString ServerNameFromConnectionString(const QString& connectionString);

// The program's entry: creates the components, signs the user on, fills the sign-on context and
// calls showMainWindow. On a failure it shows one message box and returns without a window.
StartupResult Main(const ComponentFactories& create, const std::function<void()>& showMainWindow);

} // namespace modRuvendo
} // namespace kinmora
