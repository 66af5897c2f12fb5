#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace kinmora {

// Every file chooser of the program goes through here, so that tests answer it without a modal
// dialog.
class FileDialog
{
public:
    struct Request
    {
        QString caption;
        QString suggestedPath;
        QString filter;
        bool confirmOverwrite = true;
    };
    using Answerer = std::function<QString(const Request&)>;

    // The path chosen to save to; empty when the clerk cancelled.
    static QString getSaveFileName(QWidget* parent, const Request& request);

    // Test seam: the answerer replaces the dialog until it is reset with an empty function.
    static void setAnswerer(Answerer answerer);
};

} // namespace kinmora
