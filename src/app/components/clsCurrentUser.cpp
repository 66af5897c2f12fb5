/*
 * Opens the sign-on window only when no connection is held yet.
 */
#include "app/components/clsCurrentUser.h"

#include "app/components/frmSignOn.h"

namespace kinmora {

void clsCurrentUser::ShowMain()
{
    if (Connected())
        return;
    frmSignOn dialog(*this);
    dialog.exec();
}

} // namespace kinmora
