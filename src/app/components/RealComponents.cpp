/*
 * Builds the factories Main uses from the program's own component classes; each lambda makes a new
 * shared instance each time it is called.
 */
#include "app/components/RealComponents.h"

#include "app/components/clsCodeLookup.h"
#include "app/components/clsCurrentUser.h"
#include "app/components/clsPatientFinder.h"
#include "data/modRuvendo.h"

namespace kinmora {

ComponentFactories realComponents()
{
    ComponentFactories f;
    f.currentUser = [] { return std::make_shared<clsCurrentUser>(); };
    f.codeLookup = [] { return std::make_shared<clsCodeLookup>(); };
    f.patientFinder = [] {
        // Main creates the finder before sign-on, so the finder gets a lambda: sqlconnection() is
        // reached only when the finder calls it.
        return std::make_shared<clsPatientFinder>([]() -> Connection& { return modRuvendo::sqlconnection(); });
    };
    f.billingLink = [] { return std::make_shared<clsBillingLink>(); };
    return f;
}

} // namespace kinmora
