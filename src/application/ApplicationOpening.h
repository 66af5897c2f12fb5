#pragma once

#include <QString>

class QWidget;

namespace kinmora {

struct WindowOpeners;

// The application window opener: a new window with the program's actions, centred on the screen
// and shown modally; nothing survives the close.
void openApplication(QWidget* parent);

// The application window for an update of a member's stored application: ApplicationMode "U",
// SelectedHospNum the member, MemberType his membership type as the database has it. A patient who
// is no member is refused with "NAME is not a registered member." and the window does not open.
void openApplicationUpdate(const WindowOpeners& openers, QWidget* parent, const QString& hospNum);

} // namespace kinmora
