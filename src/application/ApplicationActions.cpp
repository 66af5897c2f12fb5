/*
 * Hands each caller its own ApplicationWorkflow as the application window's database actions.
 */
#include "application/ApplicationActions.h"

#include "application/ApplicationWorkflow.h"

namespace kinmora {

std::unique_ptr<ApplicationActions> makeApplicationActions()
{
    return std::make_unique<ApplicationWorkflow>();
}

} // namespace kinmora
