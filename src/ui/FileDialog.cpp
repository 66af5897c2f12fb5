/*
 * Routes save-file choices either to a test answerer held in one function-local static or to
 * QFileDialog; a non-empty answerer takes every request until it is replaced.
 */
#include "ui/FileDialog.h"

#include <QFileDialog>

namespace kinmora {

namespace {
FileDialog::Answerer& answerer()
{
    static FileDialog::Answerer a;
    return a;
}
} // namespace

QString FileDialog::getSaveFileName(QWidget* parent, const Request& request)
{
    if (answerer())
        return answerer()(request);
    return QFileDialog::getSaveFileName(parent, request.caption, request.suggestedPath, request.filter, nullptr,
        request.confirmOverwrite ? QFileDialog::Options() : QFileDialog::DontConfirmOverwrite);
}

void FileDialog::setAnswerer(Answerer a)
{
    answerer() = std::move(a);
}

} // namespace kinmora
