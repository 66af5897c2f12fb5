#pragma once

#include "app/components/SignOnSession.h"

namespace kinmora {

// Vantrel_User.clsCurrentUser: the sign-on dialog and the shared connection. What the sign-on does
// is SignOnSession's; this component opens its window.
class clsCurrentUser : public SignOnSession
{
public:
    using SignOnSession::SignOnSession;

    // Opens the sign-on dialog and returns when the sign-on is over.
    void ShowMain() override;
};

} // namespace kinmora
