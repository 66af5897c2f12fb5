// A program that raises an error from a slot with no test handler installed: the error rule shows
// its box (read and closed here from a timer) and ends the program. tst_errorrule runs it.

#include "app/KinmoraApplication.h"
#include "data/DbError.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QTimer>
#include <cstdio>

int main(int argc, char* argv[])
{
    kinmora::KinmoraApplication app(argc, argv);
    QTimer::singleShot(0, [] {
        // Fires inside the error box's own event loop.
        QTimer::singleShot(50, [] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                std::printf("box: %s | %s\n", qPrintable(box->windowTitle()), qPrintable(box->text()));
                std::fflush(stdout);
                box->button(QMessageBox::Ok)->click();
            }
        });
        throw kinmora::DbError(3021, QStringLiteral("Either BOF or EOF is True."));
    });
    app.exec();
    std::printf("the program went on\n");
    return 0;
}
