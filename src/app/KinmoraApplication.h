#pragma once

#include <QApplication>
#include <QString>
#include <functional>

namespace kinmora {

// The program's application object. It carries the program-wide error rule: an error raised by
// the database, a component or the report engine while an event or a slot runs is not caught by
// the window; it arrives here, the program shows one box with the error's number and description,
// titled "Kinmora", and ends. The database's answers that are no fault of the program are the
// exception (busy::isAnswer: busy, a cancelled wait, a time-out, a missing procedure or table): the
// clerk is told what it is and the program goes on.
class KinmoraApplication : public QApplication
{
    Q_OBJECT
public:
    KinmoraApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // An error that reached the event loop. number is 0 when the error carries none.
    struct UnhandledError
    {
        int number = 0;
        QString description;
    };
    // The text of the error box: "Error 3021: Either BOF or EOF is True."
    static QString errorText(const UnhandledError& error);

    // Test seam: a handler that receives the error instead of the box and the program's end.
    using ErrorHandler = std::function<void(const UnhandledError&)>;
    static void setErrorHandler(ErrorHandler handler);

private:
    static void unhandled(const UnhandledError& error);
};

} // namespace kinmora
